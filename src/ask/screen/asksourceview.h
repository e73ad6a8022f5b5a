#pragma once

#include "ask/engine/askcitation.h"
#include "ask/screen/asksourcemodel.h"

#include <QDialog>
#include <QMediaPlayer>
#include <QPointer>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quendel {

class AskSourceAudioPlayer;

/// The sheet of one cited source: the recording's title, date, speaker and passage time, the
/// cited passage, a player put at the passage, and the recording's text loaded page by page.
/// "Open transcript" hands the citation back and closes the sheet when that works.
class AskSourceView : public QDialog {
    Q_OBJECT
public:
    /// Opens the cited transcript; a failure's text is shown in the footer.
    using TranscriptOpener = std::function<QCoro::Task<void>(ask::AskCitation citation)>;

    AskSourceView(ask::AskCitation source, AskSourceModel::PageLoader loadPage, TranscriptOpener onOpenTranscript,
                  QWidget *parent = nullptr);
    ~AskSourceView() override;

    AskSourceModel &model() { return m_model; }
    /// The prepared player, once the audio is loaded and at the passage.
    QMediaPlayer *player() const { return m_player; }
    QPushButton *openTranscriptButton() const { return m_openButton; }
    const std::optional<QString> &navigationError() const { return m_navigationError; }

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
    QCoro::Task<void> openTranscript();
    void loadNextPage();

    ask::AskCitation m_source;
    AskSourceModel m_model;
    TranscriptOpener m_onOpenTranscript;
    std::optional<QUrl> m_preparedAddress;
    ScopedCancellation m_appearance;
    QPointer<QMediaPlayer> m_player;
    QPointer<QMediaPlayer> m_loadingPlayer;
    std::optional<QString> m_navigationError;

    QLabel *m_title = nullptr;
    QWidget *m_passage = nullptr;
    QVBoxLayout *m_playerSlot = nullptr;
    AskSourceAudioPlayer *m_playerView = nullptr;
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
