#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QHash>
#include <QObject>
#include <QVariantMap>

namespace quendel {

class AudioConversionService;

/// The helper's object on the session bus. Each caller (unique bus name) gets its own
/// `AudioConversionService` on its first request; a caller that leaves the bus has its jobs cancelled.
class HelperServiceHost : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.tarnelo.Quendel.Helper.AudioConversion")
public:
    HelperServiceHost(QDBusConnection bus, bool allowFfmpegOverride, QObject *parent = nullptr);

    /// Exports the object, then takes the well-known name; false when either fails.
    bool registerOnBus();

public Q_SLOTS:
    /// Answered later, once, with the output file's path or an AudioConversionError reply.
    Q_SCRIPTABLE QString Start(const QString &jobID, const QString &sourcePath, const QString &format,
                               const QVariantMap &settings, const QString &ffmpegPath);
    /// Answered after the job (if the caller has one of that id) was asked to stop.
    Q_SCRIPTABLE void Cancel(const QString &jobID);

private:
    AudioConversionService *serviceFor(const QString &caller);
    void callerLeft(const QString &caller);

    QDBusConnection m_bus;
    bool m_allowFfmpegOverride;
    QDBusServiceWatcher m_callerWatcher;
    QHash<QString, AudioConversionService *> m_services;
};

} // namespace quendel
