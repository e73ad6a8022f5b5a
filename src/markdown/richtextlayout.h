#pragma once

#include "markdown/renderedtext.h"

#include <QTextLayout>
#include <memory>
#include <optional>

namespace quendel {

/// Measures and places one rendered text: a display layout at the view's width, a separate
/// measuring layout for height questions at other widths, and hit tests for links and pills.
class RichTextLayout {
public:
    /// Width a text is measured at when no width is known.
    static constexpr qreal defaultWidth = 720;

    RichTextLayout();

    /// `wraps` false keeps every line as written, however wide (code).
    void setContent(const RenderedText &content, const QFont &body, Qt::Alignment alignment, qreal lineSpacing,
                    bool wraps = true);
    const RenderedText &content() const { return m_content; }
    /// The characters [start, end) as copied text: kept line breaks are "\n" again and a pill,
    /// wholly or partly inside, reads as its marker "[n]".
    QString textBetween(int start, int end) const;

    /// Lays the text out for drawing at `width` (at least 1) and returns its height.
    qreal layout(qreal width);
    qreal height() const { return m_height; }
    /// The width of the last `layout`.
    qreal width() const { return m_width; }
    /// The widest laid-out line.
    qreal naturalWidth() const;
    /// The height at `width` (720 when absent, at least 1) without touching the display layout.
    qreal measureHeight(std::optional<qreal> width) const;

    /// The character position under `point`, or -1 outside every glyph.
    int characterAt(QPointF point) const;
    /// The cursor position nearest to `point`, for selecting.
    int cursorAt(QPointF point) const;
    QString linkAt(QPointF point) const;
    int pillAt(QPointF point) const;
    /// The capsule of pill `index`: as wide as its characters, 14 px high, centred on its line.
    QRectF pillRect(int index) const;

    void draw(QPainter &painter, QPointF origin, const QList<QTextLayout::FormatRange> &extraFormats) const;

private:
    static qreal layOut(QTextLayout &layout, qreal width, qreal lineSpacing);
    void configure(QTextLayout &layout) const;

    RenderedText m_content;
    QFont m_body;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    qreal m_lineSpacing = 0;
    bool m_wraps = true;
    std::unique_ptr<QTextLayout> m_display;
    mutable std::unique_ptr<QTextLayout> m_measuring; // made on the first height question
    qreal m_height = 0;
    qreal m_width = 0;
};

} // namespace quendel
