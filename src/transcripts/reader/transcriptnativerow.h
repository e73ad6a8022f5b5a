#pragma once

#include "api/models/speakeredit.h"
#include "api/models/transcriptutterance.h"
#include "transcripts/reader/speakereditorpopover.h"
#include "transcripts/reader/speakersave.h"
#include "transcripts/reader/textrange.h"
#include "transcripts/reader/transcriptreaderactions.h"
#include "transcripts/reader/transcriptreaderpresentation.h"
#include "ui/design/palette.h"

#include <QPointer>
#include <QTextLayout>
#include <QTimer>
#include <QWidget>
#include <optional>

class QGraphicsOpacityEffect;
class QMenu;
class QPropertyAnimation;
class QToolButton;

namespace quendel {

class SpeakerEditorPopover;
class TranscriptSelectableTextView;
class TranscriptSpeakerButton;
class TranscriptTextProcessingView;

/// One utterance in the reader: coloured speaker name, a timestamp that seeks, the selectable text,
/// an action bar shown on hover or selection, a context menu, find highlights, the navigation flash,
/// the processing overlay and the speaker editor popover. The row document creates, configures,
/// positions and recycles rows.
class TranscriptNativeRow : public QWidget {
    Q_OBJECT
public:
    explicit TranscriptNativeRow(QWidget *parent = nullptr);
    ~TranscriptNativeRow() override;

    /// Applies one utterance and the reader state. A row reused for another utterance (another
    /// source index) forgets its hover, flash and selection; the editor closes when the speaker,
    /// the permission or the utterance changes.
    void configure(const TranscriptUtterance &utterance, bool canEdit, DynamicColor color, qsizetype sourceIndex,
                   const QStringList &speakers, const std::optional<SpeakerEdit> &pendingEdit,
                   const TranscriptReaderPresentation &presentation, const TranscriptReaderActions &actions,
                   SpeakerSave onSave);

    /// "mm:ss" below an hour, "h:mm:ss" from an hour on; nothing for a negative start.
    static std::optional<QString> timestampText(qint64 startMs);

    TranscriptSelectableTextView *textView() const { return m_textView; }
    TranscriptSpeakerButton *speakerButton() const { return m_speakerButton; }
    QToolButton *timestampButton() const { return m_timestampButton; }
    TranscriptTextProcessingView *processingView() const { return m_processingView; }
    QWidget *actionBar() const { return m_actionBar; }
    QToolButton *bookmarkButton() const { return m_bookmarkButton; }
    SpeakerEditorPopover *editorPopover() const { return m_editorPopover; }

    qsizetype sourceIndex() const { return m_sourceIndex; }
    QString speaker() const { return m_speaker; }
    const TranscriptReaderPresentation &presentation() const { return m_presentation; }
    bool isRenaming() const { return m_isRenaming; }
    bool isSaving() const { return m_isSaving; }
    bool isFlashing() const { return m_isFlashing; }
    bool isHovered() const { return m_hovered; }
    bool actionFocused() const { return m_actionFocused; }
    void setActionFocused(bool focused) { m_actionFocused = focused; }
    /// Opacity the action bar shows or is heading to.
    qreal actionBarOpacity() const;
    /// The row's background now: flash, hover or none.
    QColor backgroundColor() const;

    /// A new context menu for the row's passage; the caller owns it.
    QMenu *passageMenu();
    /// The selected part of the text, or the whole text when nothing is selected.
    QString selectedText() const;

    /// Marks the matches of the presentation's query; removes a flash highlight.
    void applyQueryHighlights();
    /// Tints the row (and `range`, when it fits the text) for 1.5 s.
    void flashPassage(std::optional<TextRange> range);
    void endFlash();
    /// Sets the text's opacity, over 0.3 s when `animated` and motion is allowed.
    void applyTextAlpha(qreal alpha, bool animated);

    void showSpeakerEditor();
    void closeSpeakerEditor();

    // What the row's buttons and menu items do.
    void copyPassage();
    void bookmarkPassage();
    void askAboutPassage();
    void seek();
    void inspectSpeaker();
    void speakerClicked();
    void beginRename();
    void showMore();

    static constexpr int flashMs = 1500;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void layoutSubviews();
    void updateActionBar();
    void setActionBarShown(bool shown, bool animated);
    void resetTransientState();
    void updateBookmarkButton();
    void applyTimestampColor();
    QString passageText() const;
    void refreshHighlights();
    static QCoro::Task<void> saveThroughRow(QPointer<TranscriptNativeRow> row, SpeakerEdit edit);

    TranscriptSelectableTextView *m_textView;
    TranscriptTextProcessingView *m_processingView;
    TranscriptSpeakerButton *m_speakerButton;
    QToolButton *m_timestampButton;
    QWidget *m_actionBar;
    QToolButton *m_bookmarkButton;
    QGraphicsOpacityEffect *m_actionBarOpacity;
    QPropertyAnimation *m_actionBarAnimation;
    QPropertyAnimation *m_textAlphaAnimation;
    QPointer<SpeakerEditorPopover> m_editorPopover;

    bool m_isSaving = false;
    qsizetype m_sourceIndex = -1;
    std::optional<qint64> m_start;
    QStringList m_speakers;
    std::optional<SpeakerEdit> m_pendingEdit;
    QString m_speaker;
    bool m_canEdit = false;
    SpeakerSave m_onSave;
    TranscriptReaderPresentation m_presentation;
    TranscriptReaderActions m_actions;
    bool m_hovered = false;
    QTimer m_flashTimer;
    bool m_isFlashing = false;
    bool m_actionFocused = true;
    bool m_isRenaming = false;
    bool m_actionBarShown = false;
    std::optional<bool> m_bookmarkShown;
    QList<QTextLayout::FormatRange> m_queryHighlights;
    std::optional<QTextLayout::FormatRange> m_flashHighlight;
};

} // namespace quendel
