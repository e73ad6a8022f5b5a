#include "markdown/citationtextview.h"

#include "core/clock.h"
#include "ui/design/palette.h"
#include "ui/design/theme.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace quendel {

namespace {

qreal smoothstep(qreal t)
{
    t = std::clamp(t, qreal(0), qreal(1));
    return t * t * (3 - 2 * t);
}

QColor mix(const QColor &from, const QColor &to, qreal amount)
{
    const auto channel = [&](qreal a, qreal b) { return a + (b - a) * amount; };
    return QColor::fromRgbF(float(channel(from.redF(), to.redF())), float(channel(from.greenF(), to.greenF())),
                            float(channel(from.blueF(), to.blueF())), float(channel(from.alphaF(), to.alphaF())));
}

// Digits of equal width, so pills with the same number of digits are equally wide.
QFont pillNumberFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(9);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

AskCitationTextView::AskCitationTextView(QWidget *parent) : QWidget(parent)
{
    m_uptime.start();
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_hoverTimer.setInterval(16);
    m_hoverTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_hoverTimer, &QTimer::timeout, this, &AskCitationTextView::stepHover);
}

void AskCitationTextView::render(const AttributedText &text, Qt::Alignment alignment, qreal fontSize,
                                 QFont::Weight weight, qreal lineSpacing)
{
    if (m_answer && *m_answer == text && m_fontSize == fontSize && m_weight == weight && m_alignment == alignment
        && m_lineSpacing == lineSpacing)
        return;
    m_answer = text;
    m_fontSize = fontSize;
    m_weight = weight;
    m_alignment = alignment;
    m_lineSpacing = lineSpacing;

    QFont body = Theme::uiFont(fontSize, weight);
    if (testAttribute(Qt::WA_SetFont)) // a face chosen for this view wins over the interface face
        body.setFamilies(font().families());
    const TextStyle style{body, Theme::shared().color(palette::workspaceAccentColor)};
    const auto [start, end] = selection();
    m_layout.setContent(renderAttributedText(text, style), body, alignment, lineSpacing);
    m_layout.layout(laidOutWidth());
    const int length = int(m_layout.content().text.size());
    if (end > start && end <= length)
        setSelection(start, end);
    else
        setSelection(0, 0);
    m_hoveredPill = -1;
    m_fadingPill = -1;
    m_hoverTimer.stop();
    updateGeometry();
    update();
}

QSizeF AskCitationTextView::measuredSize(std::optional<qreal> width) const
{
    const qreal proposed = width.value_or(laidOutWidth());
    const qreal w = std::max(proposed, qreal(1));
    return {w, m_layout.measureHeight(w)};
}

int AskCitationTextView::heightForWidth(int width) const { return int(measuredSize(width).height()); }

QSize AskCitationTextView::sizeHint() const { return measuredSize(std::nullopt).toSize(); }

void AskCitationTextView::setSelection(int start, int end)
{
    m_anchor = start;
    m_position = end;
    update();
}

QString AskCitationTextView::selectedText() const
{
    const auto [start, end] = selection();
    QString text = m_layout.content().text.mid(start, end - start);
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

double AskCitationTextView::nowMilliseconds() const
{
    // Whole milliseconds of the clock keep their precision, unlike seconds since 1970 as a double.
    return m_clock ? double(m_clock->now().toMSecsSinceEpoch()) : double(m_uptime.nsecsElapsed()) / 1e6;
}

qreal AskCitationTextView::laidOutWidth() const
{
    // A widget never shown nor sized still reports Qt's default 640 px.
    return (isVisible() || testAttribute(Qt::WA_Resized)) && width() > 0 ? width() : RichTextLayout::defaultWidth;
}

qreal AskCitationTextView::pillHighlight(int index) const
{
    const qreal progress = m_hoverTimer.isActive() ? smoothstep((nowMilliseconds() - m_hoverStart) / (hoverSeconds * 1000)) : 1;
    if (index == m_hoveredPill)
        return progress;
    if (index == m_fadingPill)
        return 1 - progress;
    return 0;
}

void AskCitationTextView::setHoveredPill(int index)
{
    if (index == m_hoveredPill)
        return;
    m_fadingPill = m_hoveredPill;
    m_hoveredPill = index;
    if (m_reduceMotion || !isVisible()) {
        m_fadingPill = -1;
        m_hoverTimer.stop();
    } else {
        m_hoverStart = nowMilliseconds();
        m_hoverTimer.start();
    }
    update();
}

void AskCitationTextView::stepHover()
{
    if (nowMilliseconds() - m_hoverStart >= hoverSeconds * 1000) {
        m_hoverTimer.stop();
        m_fadingPill = -1;
    }
    update();
}

void AskCitationTextView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = Theme::shared();
    painter.setPen(palette().color(QPalette::WindowText));
    QList<QTextLayout::FormatRange> extra;
    if (const auto [start, end] = selection(); end > start) {
        QTextCharFormat selected;
        selected.setBackground(palette().color(QPalette::Highlight));
        extra.append({start, end - start, selected});
    }
    m_layout.draw(painter, extra);

    const QColor secondary = theme.color(palette::workspaceSecondaryTextColor);
    const QColor accent = theme.color(palette::workspaceAccentColor);
    painter.setFont(pillNumberFont());
    for (int i = 0; i < m_layout.content().pills.size(); ++i) {
        const QRectF capsule = m_layout.pillRect(i);
        const qreal highlight = pillHighlight(i);
        QColor resting = secondary;
        resting.setAlphaF(0.18f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(mix(resting, accent, highlight));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.setPen(mix(secondary, Qt::white, highlight));
        painter.drawText(capsule, Qt::AlignCenter, m_layout.content().pills.at(i).number);
    }
}

void AskCitationTextView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_layout.layout(width());
}

void AskCitationTextView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressPoint = event->position();
    m_dragging = false;
    const int position = m_layout.cursorAt(event->position());
    setSelection(position, position);
}

void AskCitationTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        m_dragging = m_dragging || (event->position() - m_pressPoint).manhattanLength() > 3;
        if (m_dragging) {
            m_position = m_layout.cursorAt(event->position());
            update();
        }
    }
    setHoveredPill(m_layout.pillAt(event->position()));
    updateCursor(event->position());
}

void AskCitationTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_dragging)
        return;
    const int pill = m_layout.pillAt(event->position());
    const QString link = pill >= 0 ? m_layout.content().linkAt(m_layout.content().pills.at(pill).start)
                                   : m_layout.linkAt(event->position());
    if (!link.isEmpty() && m_openLink)
        m_openLink(link);
}

void AskCitationTextView::updateCursor(QPointF point)
{
    const bool overLink = m_layout.pillAt(point) >= 0 || !m_layout.linkAt(point).isEmpty();
    setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void AskCitationTextView::leaveEvent(QEvent *event)
{
    setHoveredPill(-1);
    QWidget::leaveEvent(event);
}

void AskCitationTextView::hideEvent(QHideEvent *event)
{
    m_hoverTimer.stop();
    m_hoveredPill = -1;
    m_fadingPill = -1;
    QWidget::hideEvent(event);
}

void AskCitationTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy) && selection().second > selection().first)
        QGuiApplication::clipboard()->setText(selectedText());
    else if (event->matches(QKeySequence::SelectAll))
        setSelection(0, int(m_layout.content().text.size()));
    else
        QWidget::keyPressEvent(event);
}

} // namespace quendel
