/*
 * Keeps the whole text apart from the shortened text the label displays, and works the second out
 * again whenever the text, the size or the font changes. All three paths end in updateShown(),
 * which elides a single line directly and lays out several lines itself.
 */
#include "calendar/calendarelidedlabel.h"

#include "ui/design/plaintext.h"

#include <QEvent>
#include <QTextLayout>

namespace quendel {

CalendarElidedLabel::CalendarElidedLabel(Qt::TextElideMode mode, int maximumLines, QWidget *parent)
    : QLabel(parent)
    , m_mode(mode)
    , m_maximumLines(qMax(1, maximumLines))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void CalendarElidedLabel::setWholeText(const QString &text)
{
    m_whole = text;
    setToolTip(plainRichText(text));
    setAccessibleName(text);
    updateShown();
}

QSize CalendarElidedLabel::minimumSizeHint() const
{
    // A width of 0 lets a layout make the label narrower than its text, which is then shortened to
    // fit.
    return {0, QLabel::minimumSizeHint().height()};
}

void CalendarElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    updateShown();
}

void CalendarElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateShown();
}

void CalendarElidedLabel::updateShown()
{
    const int width = qMax(contentsRect().width(), 1);
    const QFontMetrics metrics = fontMetrics();
    // Line breaks in outside text would add lines past the limit: the text reads as one paragraph.
    QString paragraph = m_whole;
    paragraph.replace(u'\n', u' ');
    if (m_maximumLines == 1) {
        setText(metrics.elidedText(paragraph, m_mode, width));
        return;
    }
    QTextLayout layout(paragraph, font());
    QTextOption option;
    // A word wider than the label is broken inside, rather than running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The last permitted line takes all the remaining text and elides it. With a limit of 3,
        // two lines are wrapped and the third starts where the second ended.
        if (lines.size() == m_maximumLines - 1) {
            lines.append(metrics.elidedText(paragraph.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        lines.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    const QString shown = lines.join(u'\n');
    // This also runs from resizeEvent(), so unchanged text must not ask for a new layout again.
    if (shown != text()) {
        setText(shown);
        updateGeometry();
    }
}

} // namespace quendel
