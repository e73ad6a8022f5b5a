#include "recording/conversion/audioconversionserviceclient.h"

#include "core/applog.h"
#include "core/error.h"
#include "recording/conversion/audioconversionprogressreceiver.h"
#include "recording/conversion/audioconversionserviceerror.h"
#include "recording/conversion/conversionprotocol.h"

#include <QCoreApplication>
#include <QCoro/QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <charconv>
#include <limits>

namespace quendel {

namespace {

// The shortest text that reads back as the same number, always with a fraction or exponent ("0.0").
QString shortestDecimal(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}

QString jobText(const QUuid &jobID)
{
    return jobID.toString(QUuid::WithoutBraces).toUpper();
}

// Start's reply can take as long as the conversion: no reply time-out.
constexpr int noTimeout = std::numeric_limits<int>::max();

} // namespace

AudioConversionServiceClient::AudioConversionServiceClient(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_receiver(new AudioConversionProgressReceiver(this))
{
    m_bus.registerObject(ConversionProtocol::progressPath, m_receiver, QDBusConnection::ExportScriptableSlots);

    // Progress is trusted only from whoever owns the helper's name right now.
    auto *watcher = new QDBusServiceWatcher(ConversionProtocol::serviceName, m_bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) { m_helperOwner = newOwner; });
    const QDBusMessage query = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"))
        << ConversionProtocol::serviceName;
    auto *ownerQuery = new QDBusPendingCallWatcher(m_bus.asyncCall(query), this);
    connect(ownerQuery, &QDBusPendingCallWatcher::finished, this, [this, ownerQuery] {
        const QDBusMessage reply = ownerQuery->reply();
        if (m_helperOwner.isEmpty() && reply.type() == QDBusMessage::ReplyMessage)
            m_helperOwner = reply.arguments().value(0).toString();
        ownerQuery->deleteLater();
    });
}

AudioConversionServiceClient::~AudioConversionServiceClient()
{
    m_bus.unregisterObject(ConversionProtocol::progressPath);
}

QCoro::Task<QString> AudioConversionServiceClient::convert(QUuid jobID, QString sourcePath,
                                                           AudioConversionSettings settings,
                                                           ProgressHandler onProgress, QString format,
                                                           QString ffmpegPath)
{
    m_pending.insert(jobID, PendingConversion{std::move(onProgress), std::nullopt, false});
    QDBusMessage call = QDBusMessage::createMethodCall(ConversionProtocol::serviceName, ConversionProtocol::servicePath,
                                                       ConversionProtocol::serviceInterface,
                                                       ConversionProtocol::startMethod);
    call << jobID.toString(QUuid::WithoutBraces) << sourcePath << format << settings.toMap() << ffmpegPath;
    QPointer<AudioConversionServiceClient> self(this);
    const QDBusPendingCall pending = m_bus.asyncCall(call, noTimeout);
    const QDBusMessage reply = co_await pending;
    if (self)
        m_pending.remove(jobID);

    if (reply.type() == QDBusMessage::ReplyMessage)
        co_return reply.arguments().value(0).toString();
    if (reply.errorName() == ConversionProtocol::errorName) {
        const QVariantList arguments = reply.arguments();
        throw AudioConversionServiceError(arguments.value(1).toInt(), arguments.value(0).toString(),
                                          qdbus_cast<QVariantMap>(arguments.value(2)));
    }
    throw TransportError(0, reply.errorMessage(), false);
}

QCoro::Task<void> AudioConversionServiceClient::cancel(QUuid jobID)
{
    QDBusMessage call = QDBusMessage::createMethodCall(ConversionProtocol::serviceName, ConversionProtocol::servicePath,
                                                       ConversionProtocol::serviceInterface,
                                                       ConversionProtocol::cancelMethod);
    call << jobID.toString(QUuid::WithoutBraces);
    const QDBusPendingCall pending = m_bus.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw TransportError(0, reply.errorMessage(), false);
}

bool AudioConversionServiceClient::isFromHelper(const QString &sender) const
{
    return !m_helperOwner.isEmpty() && sender == m_helperOwner;
}

void AudioConversionServiceClient::handleStart(const QUuid &jobID, double totalDuration)
{
    const auto record = m_pending.find(jobID);
    if (record == m_pending.end())
        return;
    record->didStart = true;
    record->totalDuration = totalDuration > 0 ? std::optional(totalDuration) : std::nullopt;
    log(QStringLiteral("Conversion job ") + jobText(jobID) + QStringLiteral(" started (duration=")
            + shortestDecimal(record->totalDuration.value_or(0)) + QStringLiteral(")."),
        AppLogLevel::Info, QStringLiteral("conversion"));
    deliverProgress({jobID, totalDuration > 0 ? std::optional(0.0) : std::nullopt, 0.0, record->totalDuration},
                    record->progressHandler);
}

void AudioConversionServiceClient::handleUpdate(const QUuid &jobID, double progress, double timeSeconds)
{
    const auto record = m_pending.constFind(jobID);
    if (record == m_pending.cend())
        return;
    deliverProgress({jobID, progress >= 0 ? std::optional(progress) : std::nullopt, timeSeconds,
                     record->totalDuration},
                    record->progressHandler);
}

void AudioConversionServiceClient::handleFinish(const QUuid &jobID)
{
    const auto record = m_pending.constFind(jobID);
    if (record == m_pending.cend())
        return;
    deliverProgress({jobID, 1.0, record->totalDuration, record->totalDuration}, record->progressHandler);
}

void AudioConversionServiceClient::handleEnd(const QUuid &jobID)
{
    const auto record = m_pending.constFind(jobID);
    if (record == m_pending.cend())
        return;
    deliverProgress({jobID, std::nullopt, std::nullopt, record->totalDuration}, record->progressHandler);
}

void AudioConversionServiceClient::deliverProgress(const AudioConversionProgressUpdate &update,
                                                   const ProgressHandler &onProgress)
{
    if (!onProgress)
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [update, onProgress] { onProgress(update); }, Qt::QueuedConnection);
}

} // namespace quendel
