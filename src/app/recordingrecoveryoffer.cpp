#include "app/recordingrecoveryoffer.h"

#include "core/applog.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "recording/flow/interruptedrecording.h"
#include "recording/flow/recordingviewmodel.h"
#include "recording/flow/recoveredrecordingsession.h"
#include "recording/recordingdestination.h"
#include "recording/trackfilereader.h"
#include "session/authmanager.h"

#include <QAbstractButton>
#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace quendel {
namespace {

const QString category = QStringLiteral("recording");

QString text(const char *key, const char *english, const QStringList &arguments = {})
{
    return localizedText(QString::fromLatin1(key), QString::fromUtf8(english), arguments);
}

struct Recovered {
    QString path;
    double seconds = 0;
    RecordedSpan span;
};

} // namespace

RecordingRecoveryOffer::RecordingRecoveryOffer(RecordingViewModel &model, AuthManager &authManager, QWidget *window,
                                               QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_authManager(authManager)
    , m_window(window)
{
    connect(this, &RecordingRecoveryOffer::finished, this, [this] { m_model.setRecoveryPending(false); });
}

RecordingRecoveryOffer::~RecordingRecoveryOffer()
{
    disconnect(m_waitForSignIn);
    delete m_offer;
}

void RecordingRecoveryOffer::start()
{
    recover();
}

QCoro::Task<void> RecordingRecoveryOffer::recover()
{
    const QPointer<RecordingRecoveryOffer> self(this);
    // The listing is taken now: a recording started from here on is not among its files.
    const InterruptedRecording leftovers = InterruptedRecording::find();
    if (leftovers.isEmpty()) {
        Q_EMIT finished();
        co_return;
    }
    // The offer comes before any other prompt of the window.
    m_model.setRecoveryPending(true);
    log(QStringLiteral("Found %1 file(s) of an interrupted recording.").arg(QString::number(leftovers.filePaths().size())),
        AppLogLevel::Info, category);
    std::optional<Recovered> recovered;
    try {
        const QFuture<Recovered> making = m_worker.submit([leftovers] {
            // Read before the pieces are joined: the joined file is newer than they are.
            const RecordedSpan span{leftovers.startedAt(), leftovers.endedAt()};
            Recovered result{recoverInterruptedRecording(leftovers), 0, span};
            const TrackFileReader reader(result.path);
            if (reader.sampleRate() > 0)
                result.seconds = double(reader.frames()) / reader.sampleRate();
            return result;
        });
        recovered = co_await making;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        log(QStringLiteral("Unable to recover the interrupted recording: ") + errorText(error) + QLatin1Char('.'),
            AppLogLevel::Error, category);
        Q_EMIT finished();
        co_return;
    }
    if (!self)
        co_return;
    m_path = recovered->path;
    m_seconds = recovered->seconds;
    m_span = recovered->span;
    // Sending needs an account: the offer waits for the sign-in.
    if (m_authManager.isAuthenticated()) {
        showOffer();
        co_return;
    }
    m_waitForSignIn = connect(&m_authManager, &AuthManager::isAuthenticatedChanged, this, [this](bool signedIn) {
        if (!signedIn)
            return;
        disconnect(m_waitForSignIn);
        showOffer();
    });
}

void RecordingRecoveryOffer::showOffer()
{
    auto *offer = new QMessageBox(m_window);
    m_offer = offer;
    offer->setAttribute(Qt::WA_DeleteOnClose);
    offer->setObjectName(QStringLiteral("recordingRecoveryOffer"));
    offer->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    offer->setIcon(QMessageBox::Question);
    offer->setTextFormat(Qt::PlainText);
    offer->setWindowTitle(text("app.name", "Quendel"));
    offer->setText(text("recording.recovery.title", "Send the interrupted recording?"));
    offer->setInformativeText(text("recording.recovery.message",
                                   "A recording of %1 was interrupted before it was sent. Send it now, or discard it.",
                                   {RecordingViewModel::elapsedText(m_seconds)}));
    QAbstractButton *discard = offer->addButton(text("recording.recovery.discard", "Discard"), QMessageBox::DestructiveRole);
    QAbstractButton *later = offer->addButton(text("recording.recovery.later", "Later"), QMessageBox::RejectRole);
    QAbstractButton *send = offer->addButton(text("recording.recovery.send", "Send"), QMessageBox::AcceptRole);
    discard->setObjectName(QStringLiteral("discard"));
    later->setObjectName(QStringLiteral("later"));
    send->setObjectName(QStringLiteral("send"));
    offer->setDefaultButton(qobject_cast<QPushButton *>(send));
    offer->setEscapeButton(later);
    connect(offer, &QMessageBox::buttonClicked, this, [this, discard, send](QAbstractButton *button) {
        if (button == send) {
            if (!m_model.sendRecoveredRecording(std::make_shared<RecoveredRecordingSession>(m_path, m_span)))
                log(QStringLiteral("Another recording is under way; the interrupted one is offered at the next start."),
                    AppLogLevel::Info, category);
        } else if (button == discard) {
            removeItemIfExists(m_path);
            log(QStringLiteral("Interrupted recording discarded."), AppLogLevel::Info, category);
        }
        Q_EMIT finished();
    });
    offer->open();
    Q_EMIT offered();
}

} // namespace quendel
