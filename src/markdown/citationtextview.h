#pragma once

#include "markdown/attributedtext.h"
#include "markdown/pillhoveranimation.h"
#include "markdown/richtextlayout.h"

#include <QWidget>
#include <functional>

namespace quendel {

class Clock;

/// Selectable, read-only rich text for one run of Markdown: ordinary runs of the Markdown view and
/// answer text whose citation markers show as numbered pills. Measures through `RichTextLayout`,
/// paints what it measured, opens links through `openLink`, and fades pills under the pointer.
class AskCitationTextView : public QWidget {
    Q_OBJECT
public:
    /// Length of the hover cross-fade.
    static constexpr qreal hoverSeconds = PillHoverAnimation::seconds;

    explicit AskCitationTextView(QWidget *parent = nullptr);

    /// Shows `text`; the same text, size, weight and alignment again changes nothing, so the
    /// selection and the hovered pill stay.
    void render(const AttributedText &text, Qt::Alignment alignment, qreal fontSize, QFont::Weight weight,
                qreal lineSpacing = 6);
    /// The height at `width` (720 when absent, 1 when 0 or less).
    QSizeF measuredSize(std::optional<qreal> width) const;

    /// Receives every clicked link, pills included. Replaced by whoever hosts the view.
    void setOpenLink(std::function<void(const QString &)> openLink) { m_openLink = std::move(openLink); }
    void setReduceMotion(bool reduceMotion) { m_reduceMotion = reduceMotion; }
    /// Time source of the hover animation; tests drive it.
    void setClock(const Clock *clock) { m_hover.setClock(clock); }

    const RichTextLayout &textLayout() const { return m_layout; }
    QString plainText() const { return m_layout.content().text; }
    /// Selection as [start, end) in the shown characters; empty when start == end.
    std::pair<int, int> selection() const { return {std::min(m_anchor, m_position), std::max(m_anchor, m_position)}; }
    void setSelection(int start, int end);
    QString selectedText() const;
    int hoveredPill() const { return m_hover.hovered(); }
    /// How far pill `index` is highlighted, 0 to 1.
    qreal pillHighlight(int index) const { return m_hover.highlight(index); }
    bool isAnimating() const { return m_hover.isAnimating(); }
    /// Moves the hover to pill `index` (or -1), fading unless reduce motion is on.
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
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    qreal laidOutWidth() const;
    void updateCursor(QPointF point);

    RichTextLayout m_layout;
    std::optional<AttributedText> m_answer;
    qreal m_fontSize = 15;
    QFont::Weight m_weight = QFont::Normal;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    qreal m_lineSpacing = 6;
    std::function<void(const QString &)> m_openLink;
    bool m_reduceMotion = false;

    int m_anchor = 0;
    int m_position = 0;
    QPointF m_pressPoint;
    bool m_dragging = false;

    PillHoverAnimation m_hover;
};

} // namespace quendel
