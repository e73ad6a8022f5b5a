/*
 * Builds and draws one meeting row of the agenda. The constructor lays the times and titles on one
 * wide button and puts "Record" beside it; presses leave the row only as its two signals. The
 * texts are set once from the copied event, and later calls change nothing but the record button.
 * Painting adds a background for solo meetings and one for the pointer, under the child widgets.
 */
#include "calendar/calendaragendaeventrow.h"

#include "calendar/calendaragendapanel.h"
#include "calendar/calendarelidedlabel.h"
#include "calendar/capture/calendardateformats.h"
#include "calendar/capture/calendareventwording.h"
#include "core/localizedtext.h"
#include "ui/design/plaintext.h"
#include "ui/design/textcolor.h"
#include "ui/design/theme.h"
#include "ui/design/workspaceactionbutton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>
#include <cmath>

namespace quendel {

namespace {

/// The row's open button: its labels are laid out on it and let every click through to it.
class RowOpenButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

    // The button takes its sizes from the layout placed on it, so it follows what its labels ask
    // for. Without a layout the hints are invalid sizes and the height for a width is -1, Qt's
    // answer for "none".
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return layout() ? layout()->totalHeightForWidth(width) : -1; }

protected:
    // The row's labels and buttons draw it; the keyboard's ring is the application's.
    void paintEvent(QPaintEvent *) override {}
};

// Lets the mouse through, so a press on the text reaches the button beneath it.
QLabel *passiveLabel(const QString &text, qreal pixelSize, QFont::Weight weight, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    label->setFont(Theme::uiFont(pixelSize, weight));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

CalendarElidedLabel *elidedLabel(const QString &text, Qt::TextElideMode mode, int lines, qreal pixelSize,
                                 QFont::Weight weight, QWidget *parent)
{
    auto *label = new CalendarElidedLabel(mode, lines, parent);
    label->setFont(Theme::uiFont(pixelSize, weight));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Set after the font, so the text is given to a label that already has its final size and
    // weight.
    label->setWholeText(text);
    return label;
}

/// 78, or as wide as the locale's widest time needs in the UI font.
int timeColumnWidth()
{
    const QFontMetrics metrics(Theme::uiFont(13, QFont::Medium));
    // This time has a two-digit hour on both clocks, 10:58 and 22:58. The date plays no part in
    // the width.
    const QString widest = CalendarDateFormats::shortTime(QDateTime(QDate(2026, 1, 1), QTime(22, 58)));
    // Four pixels are spare: a text 80 wide gives a column of 84, and one 60 wide stays at 78.
    // Every row gets the same width, so the titles line up down the list.
    return qMax(78, metrics.horizontalAdvance(widest) + 4);
}

// An event that does not say whether it is solo counts as not solo.
bool isSolo(const CalendarEvent &event)
{
    return event.isSolo.value_or(false);
}

} // namespace

CalendarAgendaEventRow::CalendarAgendaEventRow(const CalendarEvent &event, bool showsAccount, double nowSeconds,
                                               QWidget *parent)
    : QWidget(parent)
    , m_event(event)
{
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);

    // Its parent is the row, and the labels below are its children, so Qt deletes them all with
    // the row.
    m_open = new RowOpenButton(this);
    m_open->setObjectName(QStringLiteral("agendaEventOpen"));
    m_open->setCursor(Qt::PointingHandCursor);
    m_open->setFocusPolicy(Qt::StrongFocus);
    m_open->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_open->setAccessibleName(event.title);
    m_open->setAccessibleDescription(localizedEnglishText("Shows meeting details and participants."));
    m_open->setToolTip(plainRichText(event.title + QLatin1Char('\n') + dateAndTimeText(event)));
    connect(m_open, &QAbstractButton::clicked, this, &CalendarAgendaEventRow::openRequested);
    auto *label = new QHBoxLayout(m_open);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(16);

    auto *times = new QWidget(m_open);
    // The attribute covers the children too, so the whole column passes clicks on to the button.
    times->setAttribute(Qt::WA_TransparentForMouseEvents);
    times->setFixedWidth(timeColumnWidth());
    // The labels show only short times; the full date and time are given here for assistive
    // technologies.
    times->setAccessibleName(dateAndTimeText(event));
    auto *timeColumn = new QVBoxLayout(times);
    timeColumn->setContentsMargins(0, 0, 0, 0);
    timeColumn->setSpacing(4);
    const bool timed = !event.allDay;
    const bool hasStart = event.startAt && std::isfinite(*event.startAt);
    // The dash stays for a timed event whose start is missing or not finite.
    QString startText = QStringLiteral("\u2014");
    if (!timed)
        startText = localizedEnglishText("All day");
    else if (hasStart)
        startText = CalendarDateFormats::shortTime(calendarInstant(*event.startAt));
    m_startLabel = passiveLabel(startText, 13, QFont::Medium, times);
    timeColumn->addWidget(m_startLabel);
    // The end is shown only after a start and only when it is later, so a meeting that starts and
    // ends at 10:00 shows one time. Otherwise m_endLabel stays null, and endLabel() returns null.
    if (timed && hasStart && event.endAt && std::isfinite(*event.endAt) && *event.endAt > *event.startAt) {
        m_endLabel = passiveLabel(CalendarDateFormats::shortTime(calendarInstant(*event.endAt)), 11, QFont::Normal, times);
        setTextColor(m_endLabel, palette::workspaceSecondaryTextColor);
        timeColumn->addWidget(m_endLabel);
    }
    timeColumn->addStretch();
    label->addWidget(times, 0, Qt::AlignTop);

    auto *titles = new QWidget(m_open);
    titles->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *titleColumn = new QVBoxLayout(titles);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(5);
    // The title may take two lines and loses its end when too long. The e-mail below gets one line
    // and loses its middle, so its first letters and its domain stay readable.
    m_titleLabel = elidedLabel(event.title, Qt::ElideRight, 2, 14, isSolo(event) ? QFont::Normal : QFont::Medium, titles);
    titleColumn->addWidget(m_titleLabel);
    // m_accountLabel stays null when the agenda has a single account or the event names none.
    if (showsAccount && event.accountEmail) {
        m_accountLabel = elidedLabel(*event.accountEmail, Qt::ElideMiddle, 1, 12, QFont::Normal, titles);
        setTextColor(m_accountLabel, palette::workspaceSecondaryTextColor);
        titleColumn->addWidget(m_accountLabel);
    }
    // Takes up spare height, so the title stays level with the start time when the row is taller
    // than its text.
    titleColumn->addStretch();
    label->addWidget(titles, 1);
    m_open->setMinimumHeight(40);
    row->addWidget(m_open, 1);

    m_record = new WorkspaceActionButton(localizedEnglishText("Record"), false, this);
    m_record->setObjectName(QStringLiteral("agendaEventRecord"));
    m_record->setAccessibleName(localizedText(QStringLiteral("Record %1"), QStringLiteral("Record %1"), {event.title}));
    connect(m_record, &QAbstractButton::clicked, this, &CalendarAgendaEventRow::recordRequested);
    row->addWidget(m_record, 0, Qt::AlignVCenter);
    // Needs m_record and m_event. The button starts enabled here; the panel's day card calls this
    // again at once with whether a recording may start.
    updateRecordOffer(nowSeconds, true);

    // Must follow the building of the start and title labels, which it colours without testing for
    // null.
    applyColors();
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

bool CalendarAgendaEventRow::offersRecord(const CalendarEvent &event, double nowSeconds)
{
    // An end equal to now no longer counts: with an end of 1000, "Record" is offered at 999 and
    // not at 1000. A missing end counts as 0, so such an event gets no offer at any present-day
    // time.
    return !event.allDay && event.endAt.value_or(0) > nowSeconds;
}

void CalendarAgendaEventRow::updateRecordOffer(double nowSeconds, bool canStartRecording)
{
    // An ended meeting hides the button, while a recording in progress only disables it and lets
    // the tooltip say why.
    m_record->setVisible(offersRecord(m_event, nowSeconds));
    m_record->setEnabled(canStartRecording);
    m_record->setToolTip(canStartRecording ? localizedEnglishText("Start a recording linked to this meeting")
                                           : localizedEnglishText("Finish your current recording first"));
}

QAbstractButton *CalendarAgendaEventRow::recordButton() const
{
    // Asks whether the button would show if the row did, so the answer is right before the row
    // itself is on screen. It is null while nothing is offered.
    return m_record->isVisibleTo(this) ? m_record : nullptr;
}

void CalendarAgendaEventRow::applyColors()
{
    // Read when the row is built: the agenda builds its rows again whenever its events change.
    const bool quiet = isSolo(m_event) && !Theme::shared().appearance().increasedContrast();
    // Increased contrast takes precedence over the quieter look of solo events.
    const DynamicColor &foreground = quiet ? palette::workspaceSecondaryTextColor : palette::workspacePrimaryTextColor;
    setTextColor(m_startLabel, foreground);
    setTextColor(m_titleLabel, foreground);
}

void CalendarAgendaEventRow::paintEvent(QPaintEvent *)
{
    Theme &theme = Theme::shared();
    QPainter painter(this);
    if (isSolo(m_event) && !theme.appearance().increasedContrast()) {
        painter.fillRect(rect(), theme.color(CalendarAgendaPanel::pageColor, 0.3));
    }
    // Drawn after the solo background, so a solo row under the pointer gets both.
    if (m_hovered)
        painter.fillRect(rect(), theme.systemPrimary(0.035));
}

void CalendarAgendaEventRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // paintEvent reads the flag, so a repaint has to be asked for each time it changes.
    m_hovered = true;
    update();
}

void CalendarAgendaEventRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

} // namespace quendel
