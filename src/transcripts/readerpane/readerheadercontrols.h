#pragma once

#include "api/models/transcriptaiaction.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>

namespace quendel {

class HeaderActionMenuRow;
class ToolbarControl;
class TranscriptAudioPlayerViewModel;
class TranscriptReaderState;
class TranslationMenu;

/// The record button's symbol: "stop.fill" while recording, else "record.circle".
QString recordButtonIcon(bool isRecording);

/// The reader's controls in the window's toolbar, in order: the audio button (shown while the
/// transcript has audio to offer: checking, available, downloading or downloaded), the translate
/// control and the more-actions control with its popover of AI outputs.
class ReaderHeaderControls : public QWidget {
    Q_OBJECT
public:
    /// `state` and `player` must outlive the controls.
    ReaderHeaderControls(TranscriptReaderState &state, TranscriptAudioPlayerViewModel &player,
                         QWidget *parent = nullptr);

    ToolbarControl *audioControl() const { return m_audio; }
    TranslationMenu *translationMenu() const { return m_translation; }
    ToolbarControl *moreActionsControl() const { return m_moreActions; }
    QFrame *actionPopover() const { return m_actionPopover; }
    QList<HeaderActionMenuRow *> actionRows() const { return m_actionRows; }

    /// The audio button's tooltip and accessible text for the current state.
    QString audioButtonHelpText() const;
    /// A local copy of the selected transcript's audio exists.
    bool hasLocalAudioFile() const;
    /// The detail is loaded and the service has audio at a known address.
    bool canDownloadSelectedAudio() const;
    /// Plays or pauses a downloaded file; else downloads the audio and then plays it.
    void performAudioButtonAction();
    void toggleActionMenu();

Q_SIGNALS:
    /// An AI output was chosen in the more-actions popover.
    void aiActionChosen(quendel::TranscriptAIAction action);
    /// A language (or "Original") was chosen in the translation popover.
    void translationChosen(const QString &label, const std::optional<QString> &code);

private:
    void refresh();
    QCoro::Task<void> downloadAndPlay();

    TranscriptReaderState &m_state;
    TranscriptAudioPlayerViewModel &m_player;
    ToolbarControl *m_audio;
    TranslationMenu *m_translation;
    ToolbarControl *m_moreActions;
    QFrame *m_actionPopover;
    QList<HeaderActionMenuRow *> m_actionRows;
};

} // namespace quendel
