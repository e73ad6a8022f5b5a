#pragma once

#include "transcripts/reader/textrange.h"
#include "transcripts/reader/transcriptrowdocumentview.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTextLayout>
#include <QWidget>
#include <functional>
#include <memory>

class QMenu;

namespace quendel {

class TranscriptRowDocumentView;

/// The text of one row, painted from the shared row layout. The text is never edited: the
/// selection, find matches and the passage flash are overlays. Mouse selection, select-all and
/// copy go to the row document so that one selection can run across rows; keyboard selection
/// inside the row is handled here.
class TranscriptSelectableTextView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal textAlpha READ textAlpha WRITE setTextAlpha)
public:
    enum class Granularity { Word, Paragraph };

    explicit TranscriptSelectableTextView(QWidget *parent = nullptr);
    ~TranscriptSelectableTextView() override;

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    /// The text laid out at the view's width.
    const QTextLayout &textLayout() const;

    TextRange selectedRange() const;
    /// Sets the selection; `selectionChanged` follows when it differs.
    void setSelectedRange(TextRange range);

    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable);

    /// Background overlays over the text (find matches, a flashed passage).
    const QList<QTextLayout::FormatRange> &highlights() const { return m_highlights; }
    void setHighlights(QList<QTextLayout::FormatRange> highlights);

    qreal textAlpha() const { return m_alpha; }
    void setTextAlpha(qreal alpha);

    TranscriptRowDocumentView *selectionDocument() const { return m_document; }
    void setSelectionDocument(TranscriptRowDocumentView *document) { m_document = document; }
    /// Supplies the row's context menu; the caller owns the menu it returns.
    void setPassageMenu(std::function<QMenu *()> provider) { m_passageMenu = std::move(provider); }

    /// The offset for a point in the view: 0 above the text, the length at or below its bottom,
    /// else the nearest cursor position.
    qsizetype offsetAt(QPointF point) const;
    /// The word or paragraph around `offset`.
    TextRange rangeForGranularity(qsizetype offset, Granularity granularity) const;
    /// The bounding rectangle of `range` in the view.
    QRectF rectForRange(TextRange range) const;
    /// Puts the document's cross-row selection on the clipboard, else this row's own selection.
    void copy();

    QSize sizeHint() const override { return {200, 24}; }

Q_SIGNALS:
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void press(QMouseEvent *event);
    void moveCursorTo(qsizetype cursor, bool extend);
    void invalidateLayout();

    QString m_text;
    mutable std::shared_ptr<const QTextLayout> m_layout;
    mutable qreal m_layoutWidth = -1;
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
    bool m_selectable = true;
    qreal m_alpha = 1.0;
    QList<QTextLayout::FormatRange> m_highlights;
    QPointer<TranscriptRowDocumentView> m_document;
    std::function<QMenu *()> m_passageMenu;
    // Click counting for double and triple clicks.
    QElapsedTimer m_lastPress;
    QPointF m_lastPressPosition;
    int m_clickCount = 0;
};

} // namespace quendel
