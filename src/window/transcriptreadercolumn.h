#pragma once

#include <QWidget>

namespace quendel {

class AccountViewController;
class ReaderAudioBar;
class ReaderPane;
class ReaderPassageBinding;
class TranscriptFindBar;
class TranscriptChatComposer;
class TranscriptToastView;

/// The column in which the selected transcript is read: the audio bar while a downloaded copy of the audio can play,
/// the reader pane with the speaker rows and the chat thread, the chat composer under it, and the
/// toast over the top. Its padding follows its width; its width is the window's panel width.
class TranscriptReaderColumn : public QWidget {
    Q_OBJECT
public:
    /// `controller` must outlive the column.
    explicit TranscriptReaderColumn(AccountViewController &controller, QWidget *parent = nullptr);

    ReaderPane *pane() const { return m_pane; }
    ReaderAudioBar *audioBar() const { return m_audioBar; }
    TranscriptChatComposer *composer() const { return m_composer; }
    TranscriptToastView *toastView() const { return m_toast; }
    TranscriptFindBar *findBar() const { return m_findBar; }

    /// The audio bar shows: a loaded detail, audio reported available and its downloaded file on disk.
    bool showsAudioBar() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *makeUtterancesView(bool canEdit);
    void refresh();
    void placeToast();

    AccountViewController &m_controller;
    QWidget *m_headerRow = nullptr;
    ReaderAudioBar *m_audioBar = nullptr;
    ReaderPane *m_pane = nullptr;
    QWidget *m_composerRow = nullptr;
    TranscriptChatComposer *m_composer = nullptr;
    TranscriptToastView *m_toast = nullptr;
    TranscriptFindBar *m_findBar = nullptr;
    ReaderPassageBinding *m_passages = nullptr;
};

} // namespace quendel
