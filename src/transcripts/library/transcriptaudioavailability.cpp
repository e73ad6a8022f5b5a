// The selected transcript's audio: whether the audio host has it, and a local copy for playback
// in the private audio folder. Only the newest check and download of the selected transcript write.

#include "transcripts/library/transcriptlistviewmodel.h"

#include "api/endpoints/transcriptaudio.h"
#include "core/applog.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "transcripts/library/libraryutilities.h"

#include <QFileInfo>

namespace quendel {

namespace {

const QString category = QStringLiteral("transcripts");

} // namespace

void TranscriptListViewModel::resetSelectedTranscriptAudio()
{
    renewLatestOperationID(LatestOperation::AudioDownload);
    dropLocalAudio();
    resetAudioState();
}

void TranscriptListViewModel::resetAudioState()
{
    update(m_selectedTranscriptAudioURL, std::nullopt, &Self::selectedTranscriptAudioURLChanged);
    update(m_isTranscriptAudioAvailabilityLoading, false, &Self::isTranscriptAudioAvailabilityLoadingChanged);
    update(m_isSelectedTranscriptAudioAvailable, std::nullopt, &Self::isSelectedTranscriptAudioAvailableChanged);
    update(m_isSelectedTranscriptAudioDownloading, false, &Self::isSelectedTranscriptAudioDownloadingChanged);
    update(m_selectedTranscriptAudioDownloadErrorMessage, std::nullopt,
           &Self::selectedTranscriptAudioDownloadErrorMessageChanged);
}

void TranscriptListViewModel::checkAudioAvailability(const QString &transcriptID, const std::optional<QString> &fileID,
                                                     bool warnWhenFileIDMissing)
{
    const QString id = transcriptID.trimmed();
    const std::optional<QString> file = trimmedNonEmptyString(fileID);
    cancel(m_audioAvailabilityTask);
    renewLatestOperationID(LatestOperation::AudioAvailability);
    if (id.isEmpty()) {
        resetSelectedTranscriptAudio();
        return;
    }
    const std::optional<QUrl> address = file ? transcriptAudioURL(m_apiClient, *file) : std::nullopt;
    if (!address) {
        resetSelectedTranscriptAudio();
        if (warnWhenFileIDMissing)
            log(QStringLiteral("Skipping transcript audio URL check for ") + id +
                    QStringLiteral(": missing file_id in transcript data."),
                AppLogLevel::Warning, category);
        return;
    }
    update(m_selectedTranscriptAudioURL, address, &Self::selectedTranscriptAudioURLChanged);
    renewLatestOperationID(LatestOperation::AudioAvailability);
    update(m_isTranscriptAudioAvailabilityLoading, true, &Self::isTranscriptAudioAvailabilityLoadingChanged);
    update(m_isSelectedTranscriptAudioAvailable, std::nullopt, &Self::isSelectedTranscriptAudioAvailableChanged);
    runAudioAvailabilityCheck(id, *file, *address, restart(m_audioAvailabilityTask));
}

QCoro::Task<void> TranscriptListViewModel::runAudioAvailabilityCheck(QString transcriptID, QString fileID,
                                                                     QUrl address, CancellationToken token)
{
    LibraryOperationGuard guard(*this, token);
    guard.watchingLatest(LatestOperation::AudioAvailability).watchingContext().watchingSelection(transcriptID);
    std::optional<bool> available;
    std::exception_ptr failure;
    try {
        auto checking = checkTranscriptAudio(m_apiClient, fileID, token);
        available = co_await std::move(checking);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.holds())
        co_return;

    if (available) {
        update(m_isSelectedTranscriptAudioAvailable, *available, &Self::isSelectedTranscriptAudioAvailableChanged);
        if (!*available) {
            renewLatestOperationID(LatestOperation::AudioDownload);
            dropLocalAudio();
            update(m_isSelectedTranscriptAudioDownloading, false, &Self::isSelectedTranscriptAudioDownloadingChanged);
        }
        log(QStringLiteral("Transcript audio URL checked for ") + transcriptID + QStringLiteral(". file_id=") + fileID +
                QStringLiteral(" url=") + address.toString(QUrl::FullyEncoded) + QStringLiteral(" available=") +
                (*available ? QStringLiteral("true") : QStringLiteral("false")),
            AppLogLevel::Info, category);
    } else if (!isCancellation(failure)) {
        update(m_isSelectedTranscriptAudioAvailable, false, &Self::isSelectedTranscriptAudioAvailableChanged);
        renewLatestOperationID(LatestOperation::AudioDownload);
        dropLocalAudio();
        update(m_isSelectedTranscriptAudioDownloading, false, &Self::isSelectedTranscriptAudioDownloadingChanged);
        log(QStringLiteral("Failed to check transcript audio URL for ") + transcriptID + QStringLiteral(". file_id=") +
                fileID + QStringLiteral(" url=") +
                (m_selectedTranscriptAudioURL ? m_selectedTranscriptAudioURL->toString(QUrl::FullyEncoded)
                                              : QStringLiteral("<none>")) +
                QStringLiteral(" error=") + errorText(failure),
            AppLogLevel::Warning, category);
    }
    update(m_isTranscriptAudioAvailabilityLoading, false, &Self::isTranscriptAudioAvailabilityLoadingChanged);
}

QCoro::Task<bool> TranscriptListViewModel::downloadSelectedTranscriptAudio()
{
    const QString id = (m_selectedTranscriptDetail    ? m_selectedTranscriptDetail->uuid
                        : m_selectedTranscriptSummary ? m_selectedTranscriptSummary->uuid
                                                      : QString())
                           .trimmed();
    if (id.isEmpty())
        co_return false;
    if (m_selectedTranscriptLocalAudioURL) {
        if (QFileInfo::exists(m_selectedTranscriptLocalAudioURL->toLocalFile())) {
            update(m_selectedTranscriptAudioDownloadErrorMessage, std::nullopt,
                   &Self::selectedTranscriptAudioDownloadErrorMessageChanged);
            co_return true;
        }
        update(m_selectedTranscriptLocalAudioURL, std::nullopt, &Self::selectedTranscriptLocalAudioURLChanged);
    }
    if (m_isSelectedTranscriptAudioAvailable != true) {
        showDetailBanner(localizedText(QStringLiteral("transcript.audio.not_available"),
                                       QStringLiteral("Audio is not available for this transcript.")));
        co_return false;
    }
    std::optional<QString> fileID =
        trimmedNonEmptyString(m_selectedTranscriptDetail ? m_selectedTranscriptDetail->fileId : std::nullopt);
    if (!fileID)
        fileID = trimmedNonEmptyString(m_selectedTranscriptSummary ? m_selectedTranscriptSummary->fileId : std::nullopt);
    if (!fileID) {
        update(m_selectedTranscriptAudioDownloadErrorMessage,
               localizedText(QStringLiteral("transcript.audio.missing_file_id"),
                             QStringLiteral("Missing file_id for transcript audio.")),
               &Self::selectedTranscriptAudioDownloadErrorMessageChanged);
        showDetailBanner(localizedText(QStringLiteral("transcript.audio.file_missing"),
                                       QStringLiteral("Audio file is missing for this transcript.")));
        log(QStringLiteral("Cannot download transcript audio for ") + id + QStringLiteral(": missing file_id."),
            AppLogLevel::Warning, category);
        co_return false;
    }

    renewLatestOperationID(LatestOperation::AudioDownload);
    LibraryOperationGuard guard(*this, m_lifetime.token());
    guard.watchingLatest(LatestOperation::AudioDownload).watchingContext();
    update(m_isSelectedTranscriptAudioDownloading, true, &Self::isSelectedTranscriptAudioDownloadingChanged);
    update(m_selectedTranscriptAudioDownloadErrorMessage, std::nullopt,
           &Self::selectedTranscriptAudioDownloadErrorMessageChanged);
    log(QStringLiteral("Starting transcript audio download for ") + id + QStringLiteral(". file_id=") + *fileID,
        AppLogLevel::Info, category);

    std::optional<QUrl> file;
    std::exception_ptr failure;
    try {
        auto downloading = downloadTranscriptAudio(m_apiClient, *fileID, m_lifetime.token());
        file = co_await std::move(downloading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (file) {
        // A copy nobody wants any more (newer download, other workspace or selection) is deleted.
        if (!guard.holds() || !isTranscriptSelected(id)) {
            removeLocalTranscriptAudioFile(file);
            co_return false;
        }
        dropLocalAudio();
        update(m_selectedTranscriptLocalAudioURL, file, &Self::selectedTranscriptLocalAudioURLChanged);
        update(m_isSelectedTranscriptAudioDownloading, false, &Self::isSelectedTranscriptAudioDownloadingChanged);
        log(QStringLiteral("Transcript audio ready for local playback. transcript=") + id + QStringLiteral(" file_id=") +
                *fileID + QStringLiteral(" path=") + file->toLocalFile(),
            AppLogLevel::Info, category);
        co_return true;
    }
    if (!guard.holds())
        co_return false;
    update(m_isSelectedTranscriptAudioDownloading, false, &Self::isSelectedTranscriptAudioDownloadingChanged);
    if (isCancellation(failure))
        co_return false;
    const QString text = errorText(failure);
    update(m_selectedTranscriptAudioDownloadErrorMessage, text, &Self::selectedTranscriptAudioDownloadErrorMessageChanged);
    showDetailBanner(localizedText(QStringLiteral("transcript.audio.download_failed"),
                                   QStringLiteral("Unable to download audio.")));
    log(QStringLiteral("Failed to download transcript audio for ") + id + QStringLiteral(". file_id=") + *fileID +
            QStringLiteral(" error=") + text,
        AppLogLevel::Warning, category);
    co_return false;
}

} // namespace quendel
