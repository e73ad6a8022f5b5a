#pragma once

#include <QPointer>
#include <QWidget>

namespace quendel {

class AccountViewController;
class CalendarRecordingLinkView;
class ComposerBackdrop;
class ReaderAudioBar;
class ReaderPane;
class ReaderPassageBinding;
class TranscriptFindBar;
class TranscriptChatComposer;
class TranscriptHeaderView;
class TranscriptRowDocumentView;
class TranscriptToastOverlay;
class TranscriptToastView;

/// The column in which the selected transcript is read: the audio bar while a downloaded copy of the audio can play,
/// the reader pane with the speaker rows and the chat thread, the chat composer under it, and the
/// toast over the top. Its padding follows its width; its width is the window's panel width.
/// The pane's scroll area is the one scroller of the transcript: the row document takes its full
/// height inside it and keeps live only the rows near what that area shows.
class TranscriptReaderColumn : public QWidget {
    Q_OBJECT
public:
    /// `controller` must outlive the column.
    explicit TranscriptReaderColumn(AccountViewController &controller, QWidget *parent = nullptr);

    ReaderPane *pane() const { return m_pane; }
    ReaderAudioBar *audioBar() const { return m_audioBar; }
    TranscriptChatComposer *composer() const { return m_composer; }
    TranscriptToastView *toastView() const;
    TranscriptToastOverlay *toastOverlay() const { return m_toast; }
    TranscriptFindBar *findBar() const { return m_findBar; }
    /// The header of the loaded transcript: collection, title, metadata and actions.
    TranscriptHeaderView *headerView() const { return m_headerView; }
    /// The meeting link of the loaded transcript, made when the first one loads and kept for the next.
    CalendarRecordingLinkView *meetingLinkView() const { return m_linkView; }
    /// The places under the header for the generated-content tabs (a row) and the find bar.
    QWidget *tabsSlot() const { return m_tabsSlot; }
    QWidget *findBarSlot() const { return m_findBarSlot; }
    ComposerBackdrop *composerBackdrop() const { return m_composerBackdrop; }
    /// The side padding of the header, reading area and composer for a column `width` wide.
    static int panelPadding(qreal width);

    /// A meeting link's new title for the transcript `transcriptUUID`: the one the link view was
    /// made for, which need not be the one shown when the answer arrives.
    void applyMeetingRename(const QString &transcriptUUID, const QString &title);

    /// The audio bar shows: a loaded detail, audio reported available and its downloaded file on disk.
    bool showsAudioBar() const;
    /// The row document of the utterances on display; none while other content shows.
    TranscriptRowDocumentView *utterancesDocument() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *makeUtterancesView(bool canEdit);
    void refresh();
    /// Hands the shown rows what they take from the loaded transcript: whether its audio can be
    /// played from a row, its speakers and the speaker change waiting for the service.
    void presentTranscript();
    void refreshMeetingLink();

    AccountViewController &m_controller;
    QWidget *m_headerRow = nullptr;
    ReaderAudioBar *m_audioBar = nullptr;
    ReaderPane *m_pane = nullptr;
    QWidget *m_composerRow = nullptr;
    TranscriptChatComposer *m_composer = nullptr;
    TranscriptToastOverlay *m_toast = nullptr;
    TranscriptHeaderView *m_headerView = nullptr;
    QWidget *m_linkSlot = nullptr;
    CalendarRecordingLinkView *m_linkView = nullptr;
    QWidget *m_tabsSlot = nullptr;
    QWidget *m_findBarSlot = nullptr;
    ComposerBackdrop *m_composerBackdrop = nullptr;
    TranscriptFindBar *m_findBar = nullptr;
    ReaderPassageBinding *m_passages = nullptr;
    QPointer<TranscriptRowDocumentView> m_document;
};

} // namespace quendel
