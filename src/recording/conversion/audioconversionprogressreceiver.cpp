#include "recording/conversion/audioconversionprogressreceiver.h"

#include "recording/conversion/audioconversionserviceclient.h"

#include <QDBusMessage>
#include <QUuid>

namespace quendel {

AudioConversionProgressReceiver::AudioConversionProgressReceiver(AudioConversionServiceClient *client)
    : QObject(client)
    , m_client(client)
{
}

bool AudioConversionProgressReceiver::accepts() const
{
    return calledFromDBus() && m_client->isFromHelper(message().service());
}

void AudioConversionProgressReceiver::ConversionDidStart(const QString &jobID, double totalDuration)
{
    if (accepts())
        m_client->handleStart(QUuid(jobID), totalDuration);
}

void AudioConversionProgressReceiver::ConversionDidUpdate(const QString &jobID, double progress, double timeSeconds)
{
    if (accepts())
        m_client->handleUpdate(QUuid(jobID), progress, timeSeconds);
}

void AudioConversionProgressReceiver::ConversionDidFinish(const QString &jobID)
{
    if (accepts())
        m_client->handleFinish(QUuid(jobID));
}

void AudioConversionProgressReceiver::ConversionDidFail(const QString &jobID, int, const QString &, const QVariantMap &)
{
    // The failure itself reaches the caller through the reply to its start request.
    if (accepts())
        m_client->handleEnd(QUuid(jobID));
}

void AudioConversionProgressReceiver::ConversionWasCancelled(const QString &jobID)
{
    if (accepts())
        m_client->handleEnd(QUuid(jobID));
}

} // namespace quendel
