#pragma once

#include <QDBusContext>
#include <QObject>
#include <QVariantMap>

namespace quendel {

class AudioConversionServiceClient;

/// The progress object a caller exports for the helper service: one D-Bus method per progress
/// message, each passed on to the client when it came from the helper.
class AudioConversionProgressReceiver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.tarnelo.Quendel.Helper.AudioConversionProgress")
public:
    explicit AudioConversionProgressReceiver(AudioConversionServiceClient *client);

public Q_SLOTS:
    Q_SCRIPTABLE void ConversionDidStart(const QString &jobID, double totalDuration);
    Q_SCRIPTABLE void ConversionDidUpdate(const QString &jobID, double progress, double timeSeconds);
    Q_SCRIPTABLE void ConversionDidFinish(const QString &jobID);
    Q_SCRIPTABLE void ConversionDidFail(const QString &jobID, int code, const QString &description,
                                        const QVariantMap &userInfo);
    Q_SCRIPTABLE void ConversionWasCancelled(const QString &jobID);

private:
    bool accepts() const;

    AudioConversionServiceClient *m_client;
};

} // namespace quendel
