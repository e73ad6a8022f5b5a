/*
 * Shows a linked meeting as a symbol, its title and time, and an optional widget with actions.
 * setMeeting() stores the meeting and formats its time, then arrangeText() measures both texts and
 * puts them side by side or one above the other. The measuring is repeated when the text area
 * changes its width, and the colours are set again when the theme changes.
 */
#include "calendar/calendarrecordinglinkrow.h"

#include "calendar/capture/calendardateformats.h"
#include "core/localizedtext.h"
#include "ui/design/palette.h"
#include "ui/design/plaintext.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "ui/design/themefollowing.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QEvent>
#include <QLabel>

namespace quendel {

namespace {

QLabel *makeLabel(QWidget *parent, qreal size, QFont::Weight weight)
{
    auto *label = plainLabel({}, parent);
    label->setFont(Theme::uiFont(size, weight));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

// The colour is resolved once, at the call, so applyTheme() has to call this again after a theme
// change.
void colour(QLabel *label, const DynamicColor &color)
{
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, Theme::shared().color(color));
    label->setPalette(colors);
}

// Fractions of a second survive to the millisecond: 1.5 becomes 1500. Local time makes the
// same-day test in timeText() go by the user's own calendar day.
QDateTime momentOf(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000)).toLocalTime();
}

constexpr int oneLineSpacing = 12;
constexpr int stackedSpacing = 2;

} // namespace

CalendarRecordingLinkRow::CalendarRecordingLinkRow(QWidget *actions, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CalendarRecordingLinkRow"));
    setMinimumHeight(32);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_symbol = new QLabel(this);
    m_symbol->setAccessibleName(QString());
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);

    m_text = new QWidget(this);
    m_text->setAccessibleName(localizedEnglishText("Linked meeting"));
    m_textLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_text);
    m_textLayout->setContentsMargins(0, 0, 0, 0);
    m_title = makeLabel(m_text, 14, QFont::Medium);
    m_time = makeLabel(m_text, 12, QFont::Normal);
    m_textLayout->addWidget(m_title);
    m_textLayout->addWidget(m_time);
    m_textLayout->addStretch(1);
    // The layout ignores the width the texts would like, so a long title cannot widen the row; the
    // area gets what is left over, and arrangeText() fits the texts into that.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_text, 1);
    // The filter watches the text area rather than the row, since its width decides the
    // arrangement.
    m_text->installEventFilter(this);

    if (actions) {
        actions->setParent(this);
        row->addWidget(actions, 0, Qt::AlignVCenter);
    }
    connect(&Theme::shared(), &Theme::changed, this, &CalendarRecordingLinkRow::applyTheme);
    applyTheme();
    arrangeText();
}

void CalendarRecordingLinkRow::setMeeting(const CalendarMeetingLink &meeting)
{
    m_meeting = meeting;
    const std::optional<QString> time = timeText(meeting);
    m_time->setText(time.value_or(QString()));
    // Must come before arrangeText(), which reads from this whether a time takes up room.
    m_time->setVisible(time.has_value());
    setToolTip(plainRichText(time ? meeting.title + QLatin1Char('\n') + *time : meeting.title));
    m_text->setAccessibleDescription(time ? meeting.title + QStringLiteral(", ") + *time : meeting.title);
    arrangeText();
}

bool CalendarRecordingLinkRow::isOneLine() const
{
    return m_textLayout->direction() == QBoxLayout::LeftToRight;
}

std::optional<QString> CalendarRecordingLinkRow::timeText(const CalendarMeetingLink &meeting)
{
    if (!meeting.startAt)
        return std::nullopt;
    const QDateTime start = momentOf(*meeting.startAt);
    QString text = CalendarDateFormats::abbreviatedDateTime(start);
    // An end equal to or before the start is left out, and the start stands alone.
    if (meeting.endAt && *meeting.endAt > *meeting.startAt) {
        const QDateTime end = momentOf(*meeting.endAt);
        // From 10:00 to 11:00 on one day the end is a time only; from 23:00 to 01:00 it falls on
        // another date and is written with its date.
        text += QStringLiteral(" \u2013 ")
            + (end.date() == start.date() ? CalendarDateFormats::shortTime(end)
                                          : CalendarDateFormats::abbreviatedDateTime(end));
    }
    return text;
}

bool CalendarRecordingLinkRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text && event->type() == QEvent::Resize)
        arrangeText();
    return QWidget::eventFilter(watched, event);
}

// Title and time share a line while both fit whole; else the time goes under the title.
void CalendarRecordingLinkRow::arrangeText()
{
    // isHidden() tells what setVisible() asked for, while isVisible() would be false until the
    // window is shown.
    const bool hasTime = !m_time->isHidden();
    // Measured from the stored title, because the label may hold a shortened one and the row could
    // then not return to the full text when it grows.
    const int titleWidth = m_title->fontMetrics().horizontalAdvance(m_meeting.title);
    // A title of 100 and a time of 80 need 100 + 12 + 80 = 192: they share a line at a width of
    // 192 and are stacked at 191.
    const int oneLineWidth = titleWidth + (hasTime ? oneLineSpacing + m_time->sizeHint().width() : 0);
    const bool oneLine = oneLineWidth <= m_text->width();
    // A title longer than the row ends in an ellipsis; the tooltip holds it whole.
    m_title->setText(oneLine ? m_meeting.title
                             : m_title->fontMetrics().elidedText(m_meeting.title, Qt::ElideRight, m_text->width()));
    m_textLayout->setDirection(oneLine ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_textLayout->setSpacing(oneLine ? oneLineSpacing : stackedSpacing);
    const Qt::Alignment alignment = oneLine ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignLeft;
    m_textLayout->setAlignment(m_title, alignment);
    m_textLayout->setAlignment(m_time, alignment);
}

void CalendarRecordingLinkRow::applyTheme()
{
    showThemedSymbol(m_symbol, QStringLiteral("calendar"), palette::workspaceAccentColor, 14);
    colour(m_title, palette::workspacePrimaryTextColor);
    colour(m_time, palette::workspaceSecondaryTextColor);
}

} // namespace quendel
