#pragma once

#include "ask/engine/askcitation.h"
#include "ask/screen/asksourcemodel.h"
#include "platform/playback/audioplayer.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quendel {

class APIClient;
class AskSourceAudioPlayer;

/// The sheet of one cited source: the recording's title, date, speaker and passage time, the
/// cited passage, a player put at the passage, and the recording's text loaded page by page. The
/// audio is downloaded with the signed-in user's token, as the reader's copy is, to a private file
/// that goes when the player does; a failure to fetch or play shows in place of the player.
/// "Open transcript" hands the citation back and closes the sheet when that works.
class AskSourceView : public QDialog {
    Q_OBJECT
public:
    /// Opens the cited transcript; a failure's text is shown in the footer.
    using TranscriptOpener = std::function<QCoro::Task<void>(ask::AskCitation citation)>;

    /// `audioClient` (its token and network manager; it must outlive the sheet) fetches the audio;
    /// without one the sheet has no player.
    AskSourceView(ask::AskCitation source, AskSourceModel::PageLoader loadPage, TranscriptOpener onOpenTranscript,
                  APIClient *audioClient, QWidget *parent = nullptr);
    ~AskSourceView() override;

    AskSourceModel &model() { return m_model; }
    /// The prepared player, once the audio is loaded and at the passage.
    AudioPlayer *player() const { return m_player; }
    QPushButton *openTranscriptButton() const { return m_openButton; }
    const std::optional<QString> &navigationError() const { return m_navigationError; }
    /// The failure shown in place of the player; empty while there is none.
    QString playerFailure() const;

    /// Stops and drops the player, resets the model and closes the sheet.
    void closeSheet();
    /// Going to the background stops the player and forgets the text; coming back reloads it.
    void applicationWentToBackground();
    void applicationBecameActive();

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeContent();
    QWidget *makeFooter();
    void showModel();
    void dropPlayer();
    void preparePlayer();
    QCoro::Task<void> startPlayer(QUrl address, quint64 generation);
    void showPlayerFailure();
    QCoro::Task<void> openTranscript();
    void loadNextPage();

    ask::AskCitation m_source;
    AskSourceModel m_model;
    TranscriptOpener m_onOpenTranscript;
    QPointer<APIClient> m_audioClient;
    ScopedCancellation m_audioDownload;
    /// The downloaded copy the player plays.
    std::optional<QString> m_audioFile;
    quint64 m_playerGeneration = 0;
    std::optional<QUrl> m_preparedAddress;
    ScopedCancellation m_appearance;
    QPointer<AudioPlayer> m_player;
    QPointer<AudioPlayer> m_loadingPlayer;
    std::optional<QString> m_navigationError;

    QLabel *m_title = nullptr;
    QWidget *m_passage = nullptr;
    QVBoxLayout *m_playerSlot = nullptr;
    AskSourceAudioPlayer *m_playerView = nullptr;
    QLabel *m_playerError = nullptr;
    QWidget *m_transcript = nullptr;
    QVBoxLayout *m_transcriptBody = nullptr;
    QWidget *m_loadingRow = nullptr;
    QWidget *m_errorRow = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_loadMore = nullptr;
    QLabel *m_navigationErrorLabel = nullptr;
    QPushButton *m_openButton = nullptr;
};

} // namespace quendel
