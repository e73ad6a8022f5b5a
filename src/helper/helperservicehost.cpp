/*
 * Receives conversion calls from the bus and passes each to the service of its sender. Start
 * creates that service on demand and leaves the answer to it; Cancel reaches only the sender's own
 * service. When a sender disappears, its service leaves the table at once but lives on until its
 * jobs have ended.
 */
#include "helper/helperservicehost.h"

#include "helper/audioconversionservice.h"
#include "helper/helperlog.h"
#include "recording/conversion/conversionprotocol.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUuid>

namespace quendel {

HelperServiceHost::HelperServiceHost(QDBusConnection bus, bool allowFfmpegOverride, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_allowFfmpegOverride(allowFfmpegOverride)
{
    m_callerWatcher.setConnection(m_bus);
    m_callerWatcher.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&m_callerWatcher, &QDBusServiceWatcher::serviceUnregistered, this, &HelperServiceHost::callerLeft);
}

bool HelperServiceHost::registerOnBus()
{
    // The object must exist before the name is owned: bus activation delivers the first call then.
    return m_bus.registerObject(ConversionProtocol::servicePath, this, QDBusConnection::ExportScriptableSlots)
        && m_bus.registerService(ConversionProtocol::serviceName);
}

QString HelperServiceHost::Start(const QString &jobID, const QString &sourcePath, const QString &format,
                                 const QVariantMap &settings, const QString &ffmpegPath)
{
    const QUuid id(jobID);
    // QUuid turns text it cannot parse into the null id, so malformed text and the all-zero UUID
    // are both refused here.
    if (id.isNull()) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("The job id is not a UUID."));
        return {};
    }
    // Without this Qt would send the empty return value below as the answer. The service answers
    // through the copy of the message it is given.
    setDelayedReply(true);
    const QString caller = message().service();
    // Must be read before serviceFor(), which adds the caller to the table.
    const bool firstRequest = !m_services.contains(caller);
    serviceFor(caller)->start(message(), id, sourcePath, format, settings, ffmpegPath);
    // A caller that left before its first request was handled was gone before the watch on its
    // name began, so the watch never reports it: ask the bus.
    if (firstRequest && !m_bus.interface()->isServiceRegistered(caller).value())
        callerLeft(caller);
    return {};
}

void HelperServiceHost::Cancel(const QString &jobID)
{
    const QUuid id(jobID);
    helperLog(QStringLiteral("Cancel conversion requested for ") + id.toString(QUuid::WithoutBraces).toUpper()
                  + QLatin1Char('.'),
              HelperLogLevel::Warning, QStringLiteral("conversion"));
    // Looking up by sender keeps one caller from cancelling another's job. Unparsable text becomes
    // the null id, which matches no job because Start refuses it.
    if (AudioConversionService *service = m_services.value(message().service()))
        service->cancelJob(id);
}

// Returns the caller's service, or creates it and begins watching the caller's name. callerLeft
// undoes both steps.
AudioConversionService *HelperServiceHost::serviceFor(const QString &caller)
{
    if (AudioConversionService *service = m_services.value(caller))
        return service;
    helperLog(QStringLiteral("Accepting new D-Bus connection."), HelperLogLevel::Info, QStringLiteral("xpc"));
    auto *service = new AudioConversionService(m_bus, caller, m_allowFfmpegOverride, this);
    m_services.insert(caller, service);
    m_callerWatcher.addWatchedService(caller);
    return service;
}

void HelperServiceHost::callerLeft(const QString &caller)
{
    m_callerWatcher.removeWatchedService(caller);
    // Taken out of the table before anything else, so a second report for the same caller finds
    // nothing and returns.
    AudioConversionService *service = m_services.take(caller);
    if (!service)
        return;
    helperLog(QStringLiteral("D-Bus connection invalidated."), HelperLogLevel::Warning, QStringLiteral("xpc"));
    // The service stays until its cancelled jobs have ended; their answers go nowhere.
    service->cancelAll();
    // With no jobs left becameIdle would never be emitted, so the service must be deleted here.
    if (!service->hasJobs()) {
        service->deleteLater();
        return;
    }
    connect(service, &AudioConversionService::becameIdle, service, &QObject::deleteLater);
}

} // namespace quendel
