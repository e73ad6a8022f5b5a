#pragma once

#include "markdown/markdowndocumentlayout.h"
#include "markdown/pillhoveranimation.h"

#include <QFutureWatcher>
#include <QHash>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QMenu;
class QScrollBar;

namespace quendel {

class Clock;

/// A place in the text of a Markdown view: character `offset` of run `run` (in reading order).
struct MarkdownTextPosition {
    int run = 0;
    int offset = 0;

    auto operator<=>(const MarkdownTextPosition &) const = default;
};

/// Markdown text painted block by block from one layout: paragraphs, headings, list items, quotes,
/// code cards, tables and dividers, 14 px apart. With citation numbers every text run shows its
/// citation markers as pills. Text selects across blocks; code and tables wider than the view
/// scroll sideways. Links open through `openLink` (by default the desktop, for http, https and
/// mailto only). A long text is laid out from the top a slice at a time on later turns of the event
/// loop, so painting the first screen never waits for the whole text; until the last slice the
/// view's height is an estimate. A long text is parsed on a worker thread while the view goes on
/// showing the last one (nothing, for its first); whatever reads the text takes the newest at once.
class TranscriptMarkdownView : public QWidget {
    Q_OBJECT
public:
    /// New texts at least this long are parsed on a worker thread.
    static constexpr qsizetype backgroundParseCharacters = 65'536;

    TranscriptMarkdownView(const QString &text, std::optional<QList<int>> citationNumbers, bool allowsLinks,
                           qreal fontSize, qreal lineSpacing, QWidget *parent = nullptr);
    ~TranscriptMarkdownView() override;

    /// Shows a new text; blocks it leaves unchanged keep their layout.
    void setText(const QString &text);
    /// The width the text is laid out at: 320 until laid out, then the view's width, never below 1.
    qreal availableWidth() const { return m_availableWidth; }
    void updateAvailableWidth(qreal width);
    void setOpenLink(std::function<void(const QString &)> openLink) { m_openLink = std::move(openLink); }
    /// Time source of the pill hover animation; tests drive it.
    void setClock(const Clock *clock) { m_hover.setClock(clock); }

    const QList<MarkdownBlock> &blocks() const;
    /// The layout painted, at the available width (laid out whole first).
    const MarkdownDocumentLayout &document() const;
    /// The last text set is parsed and every block laid out; until then the rest follows on its own.
    bool isLaidOutWhole() const { return !m_parsing && m_document.isComplete(); }
    QRectF blockRect(int index) const;
    /// The position of run `run` in the view, sideways scrolling included.
    QPointF runOrigin(int run) const;
    /// The sideways scroll bar of block `index` (code or a table), null when its content fits.
    QScrollBar *horizontalScrollBar(int index) const;

    /// The selection in reading order; empty when both ends are equal.
    std::pair<MarkdownTextPosition, MarkdownTextPosition> selection() const;
    void setSelection(MarkdownTextPosition anchor, MarkdownTextPosition focus);
    /// The selected text: runs of different blocks and table rows on lines of their own, cells
    /// of one row separated by tabs.
    QString selectedText() const;
    /// The whole text as copied; what assistive technology reads unless an accessible name is set.
    QString plainText() const;
    /// The text of block `index`, as copied.
    QString blockText(int index) const;

    /// Copy (of the selection) and Select All, as the context menu offers them.
    void addEditActions(QMenu &menu);

    /// Pills are numbered in reading order across all runs.
    int pillCount() const;
    QRectF pillRect(int index) const;
    int hoveredPill() const { return m_hover.hovered(); }
    qreal pillHighlight(int index) const { return m_hover.highlight(index); }
    bool isAnimating() const { return m_hover.isAnimating(); }
    void setHoveredPill(int index);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    /// Takes a text parsed here or on a worker thread: keeps what the text leaves unchanged.
    void tookText();
    void parseInBackground(const QString &text);
    /// Takes the text parsed on the worker thread, then the next one set meanwhile.
    void adoptParsed();
    /// Waits for the texts set so far to be parsed and takes them.
    void settle() const;
    /// Takes the last text set and lays the whole of it out at the available width when something
    /// changed, then fits the scroll bars.
    void ensureLaidOut() const;
    /// Lays out one slice more at the available width when the text is not laid out whole yet,
    /// and leaves the rest to later turns of the event loop.
    void ensurePlaced() const;
    /// Takes note of newly placed runs: pill numbering and the scroll bars of wide blocks.
    void notePlacement() const;
    void layoutNextSlice();
    /// Lays out at `width` for what is left of the current slice; true once the text is laid out whole.
    bool layoutSlice(qreal width) const;
    void syncScrollBars() const;
    qreal scrollOffset(int region) const;
    /// `runOrigin` of a run already placed, laying out nothing.
    QPointF placedRunOrigin(int run) const;
    /// The run under `point` and the point in its coordinates, or -1.
    std::pair<int, QPointF> runAt(QPointF point) const;
    /// The nearest text position to `point`, for selecting.
    MarkdownTextPosition positionAt(QPointF point) const;
    int pillAt(QPointF point) const;
    QString linkAt(QPointF point) const;
    void updateCursor(QPointF point);
    QString textBetween(MarkdownTextPosition start, MarkdownTextPosition end) const;
    MarkdownTextPosition endOfText() const;

    mutable MarkdownDocumentLayout m_document;
    qreal m_availableWidth;
    std::function<void(const QString &)> m_openLink;
    mutable QHash<int, QScrollBar *> m_scrollBars; // by scroll region
    mutable QList<int> m_firstPills;               // per run, and the total at the end
    mutable quint64 m_seenGeneration = 0;
    mutable QTimer m_slices;
    QFutureWatcher<PreparedMarkdown> m_parsed;
    bool m_parsing = false;
    std::optional<QString> m_nextText; // set while a text is parsed on the worker thread
    bool m_rebuildWhenParsed = false;
    qsizetype m_textLength = 0; // of the last text set
    PillHoverAnimation m_hover;
    MarkdownTextPosition m_anchor;
    MarkdownTextPosition m_focus;
    QPointF m_pressPoint;
    bool m_dragging = false;
};

} // namespace quendel
