/*
 * Draws the toolbar capsule that names the meeting on now or next, and opens the popover from
 * which the user acts on it. Model signals, the minute tick and setCanStartRecording() lead to
 * rebuild(), which derives the label, the tool tip, the accessible name and the popover's inputs
 * from the model and m_tickDate, so button and popover agree. The popover answers with signals,
 * and requests that lead elsewhere close it first. The button reads the clock only when built and
 * at each tick, so a model change in between is judged by the last tick.
 */
#include "calendar/calendartoolbarbutton.h"

#include "calendar/calendartoolbarevents.h"
#include "calendar/calendartoolbarmodel.h"
#include "calendar/calendartoolbarpopover.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "ui/design/plaintext.h"
#include "ui/design/symbols.h"
#include "ui/design/textcolor.h"
#include "ui/design/theme.h"
#include "ui/design/themefollowing.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quendel {

namespace {

using State = CalendarToolbarModel::State;

constexpr int horizontalPadding = 12;
// Used by both the layout and sizeHint(), which must agree for the capsule to keep its height.
constexpr int verticalPadding = 4;

// Used only when no meeting is left to name, which is why the connected state reads as being all
// clear.
QString stateTitle(State state)
{
    switch (state) {
    case State::Loading:
        return localizedEnglishText("Checking your calendar\u2026");
    case State::Connected:
        return localizedEnglishText("You\u2019re all clear");
    case State::Disconnected:
        return localizedEnglishText("Connect your calendar");
    case State::Reconnect:
        return localizedEnglishText("Let\u2019s reconnect your calendar");
    case State::Unavailable:
        return localizedEnglishText("Calendar needs a refresh");
    }
    // Reached only by a value outside the enumerators; without it the function would end with no
    // result.
    return {};
}

QLabel *symbolLabel(QWidget *parent, const QString &name, int pixelSize)
{
    auto *label = new QLabel(parent);
    // Lets clicks and hovering pass through to the button beneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Captures by value because it runs again at theme changes, long after this function returned.
    // The label is the connection's context, so the connection ends with it.
    const auto apply = [label, name, pixelSize] {
        showThemedSymbol(label, name, palette::workspaceSecondaryTextColor, pixelSize);
    };
    apply();
    QObject::connect(&Theme::shared(), &Theme::changed, label, apply);
    return label;
}

} // namespace

CalendarToolbarButton::CalendarToolbarButton(CalendarToolbarModel &model, Clock &clock,
                                             ConnectionSheetOpener openConnectionSheet,
                                             std::function<void(const CalendarEvent &)> onRecord,
                                             std::function<void()> onOpenCalendar, QWidget *parent)
    : QAbstractButton(parent)
    , m_model(model)
    , m_clock(clock)
    , m_openConnectionSheet(std::move(openConnectionSheet))
    , m_onRecord(std::move(onRecord))
    , m_onOpenCalendar(std::move(onOpenCalendar))
    , m_tickDate(clock.now())
    , m_symbol(symbolLabel(this, QStringLiteral("calendar"), 14))
    , m_titleLabel(plainLabel({}, this))
    , m_subtitleLabel(plainLabel({}, this))
    , m_chevron(symbolLabel(this, QStringLiteral("chevron.down"), 9))
    , m_popover(new CalendarToolbarPopover(clock, this))
{
    setObjectName(QStringLiteral("calendarToolbarButton"));
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint when the pointer enters or leaves, which paintEvent() needs for its hover
    // fill.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_titleLabel->setFont(Theme::uiFont(13, QFont::Medium));
    m_subtitleLabel->setFont(Theme::uiFont(11));
    setTextColor(m_titleLabel, palette::workspacePrimaryTextColor);
    setTextColor(m_subtitleLabel, palette::workspaceSecondaryTextColor);
    for (QLabel *label : {m_titleLabel, m_subtitleLabel})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row->setSpacing(8);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    lines->addWidget(m_titleLabel);
    lines->addWidget(m_subtitleLabel);
    row->addLayout(lines);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);

    connect(this, &QAbstractButton::clicked, this, &CalendarToolbarButton::toggle);
    connect(&m_model, &CalendarToolbarModel::stateChanged, this, &CalendarToolbarButton::rebuild);
    connect(&m_model, &CalendarToolbarModel::eventsChanged, this, &CalendarToolbarButton::rebuild);
    connect(&m_model, &CalendarToolbarModel::isRefreshingChanged, this, &CalendarToolbarButton::rebuild);
    // The capsule's colours are read while painting, so a repaint is enough.
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));

    // The closure holds its own copy of the event, so it does not depend on the popover's data
    // while that closes.
    connect(m_popover, &CalendarToolbarPopover::recordRequested, this,
            [this](const CalendarEvent &event) { closeAnd([this, event] { m_onRecord(event); }); });
    // A retry keeps the popover open; the outcome reaches it through rebuild().
    connect(m_popover, &CalendarToolbarPopover::retryRequested, this, [this] { m_model.refresh(true); });
    connect(m_popover, &CalendarToolbarPopover::connectRequested, this,
            [this] { closeAnd([this] { showConnectionSheet(); }); });
    connect(m_popover, &CalendarToolbarPopover::openCalendarRequested, this,
            [this] { closeAnd([this] { m_onOpenCalendar(); }); });

    // Fills the label and the popover at once; the timeline's first rebuild comes only after a
    // full interval.
    rebuild();
    runTimeline(m_timeline.token());
}

CalendarToolbarButton::~CalendarToolbarButton() = default;

// Ticks count from construction, not from the full minute: built at 10:00:30, the button ticks at
// about 10:01:30 and 10:02:30, so a meeting that ends at 10:02:00 is named for up to half a minute
// longer.
QCoro::Task<void> CalendarToolbarButton::runTimeline(CancellationToken token)
{
    // One entry a minute from the moment the button was built: the label moves on as meetings
    // start and end, even while nothing refreshes.
    QPointer<CalendarToolbarButton> self(this);
    Clock &clock = m_clock;
    while (true) {
        try {
            auto sleeping = clock.sleep(tickInterval, token);
            co_await std::move(sleeping);
        } catch (const CancellationError &) {
            co_return;
        }
        // The coroutine holds a bare `this`, which does not keep the button alive, so this check
        // must come after each wait and before a member is touched.
        if (!self || token.isCancelled())
            co_return;
        m_tickDate = m_clock.now();
        rebuild();
    }
}

void CalendarToolbarButton::setCanStartRecording(bool canStart)
{
    if (canStart == m_canStartRecording)
        return;
    m_canStartRecording = canStart;
    // Done before the signal, so that listeners find the popover already up to date.
    rebuild();
    Q_EMIT canStartRecordingChanged(canStart);
}

QString CalendarToolbarButton::shownTitle() const
{
    return m_titleLabel->text();
}

bool CalendarToolbarButton::isPresented() const
{
    return m_popover->isVisible();
}

void CalendarToolbarButton::rebuild()
{
    // mid() also takes a list shorter than the limit, so no length check is needed.
    m_upcoming = upcomingToolbarEvents(m_model.events(), m_tickDate).mid(0, shownEvents);
    // Whenever a meeting has not ended, the label names it, whatever the state.
    if (!m_upcoming.isEmpty()) {
        m_title = m_upcoming.first().title;
        m_subtitle = toolbarEventTimeText(m_upcoming.first(), m_tickDate);
    } else {
        m_title = stateTitle(m_model.state());
        m_subtitle.reset();
    }
    // Only the label gets the shortened text. m_title stays whole for the tool tip and the
    // accessible name.
    m_titleLabel->setText(m_titleLabel->fontMetrics().elidedText(m_title, Qt::ElideRight, titleWidth));
    m_subtitleLabel->setText(m_subtitle.value_or(QString()));
    m_subtitleLabel->setVisible(m_subtitle.has_value());
    // Qt shows a tool tip that looks like HTML as rich text, so the title, which comes from
    // calendar data, goes through plainRichText() first.
    setToolTip(plainRichText(m_subtitle ? m_title + QStringLiteral(" \u00b7 ") + *m_subtitle : m_title));
    QStringList spoken{localizedEnglishText("Calendar"), m_title};
    if (m_subtitle)
        spoken.append(*m_subtitle);
    setAccessibleName(spoken.join(QStringLiteral(", ")));
    // The size hint depends on the label texts, so the toolbar's layout must be told to ask again.
    updateGeometry();
    update();

    m_popover->setInputs({m_model.state(), m_upcoming, m_tickDate, m_model.isRefreshing(), m_canStartRecording});
}

void CalendarToolbarButton::toggle()
{
    // Every opening starts with the first meeting in the detail section.
    m_popover->setSelectedEventID(std::nullopt);
    if (m_popover->isVisible()) {
        m_popover->close();
        return;
    }
    // Opens with what is already known; whatever the refresh brings arrives later through
    // rebuild().
    m_popover->popUp(this);
    m_model.refresh(false);
}

void CalendarToolbarButton::closeAnd(const std::function<void()> &then)
{
    // Closes first, so that the popover is out of the way before `then` opens a window or starts a
    // recording.
    m_popover->close();
    then();
}

void CalendarToolbarButton::showConnectionSheet()
{
    // The pointer clears itself when the dialog is deleted, so one sheet shows at a time and a
    // later request can open another.
    if (m_connectionSheet || !m_openConnectionSheet)
        return;
    m_connectionSheet = m_openConnectionSheet(window());
    // The opener may return no dialog, and then there is nothing to follow.
    if (!m_connectionSheet)
        return;
    // However the sheet goes, what it changed shows at once.
    connect(m_connectionSheet, &QDialog::finished, this, [this] { m_model.refresh(true); });
}

QSize CalendarToolbarButton::sizeHint() const
{
    QSize hint = QAbstractButton::sizeHint().expandedTo(layout()->sizeHint());
    // The capsule keeps the height of two lines when the time line goes, so the toolbar never
    // changes height under the user.
    const int twoLines = 2 * verticalPadding + m_titleLabel->fontMetrics().height() + m_subtitleLabel->fontMetrics().height();
    // The layout leaves out a hidden time line, so its hint alone would shrink. With line heights
    // of 16 and 14 the minimum is 2 * 4 + 16 + 14 = 38.
    hint.setHeight(qMax(hint.height(), twoLines));
    return hint;
}

// Paints only the capsule. The labels are child widgets that draw themselves on top, so the
// pressed opacity does not dim them.
void CalendarToolbarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isDown() ? 0.75 : 1.0);
    const Theme &theme = Theme::shared();
    // The 1 pixel pen is centred on the outline, so half a pixel of inset keeps the border inside
    // the widget. At a height of 38 the capsule is 37 high and its radius 18.5, which makes the
    // ends half circles.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    painter.setPen(QPen(theme.color(palette::workspacePrimaryTextColor, 0.12), 1));
    painter.setBrush(theme.color(palette::surfaceFillColor, underMouse() ? 1.0 : 0.8));
    painter.drawRoundedRect(capsule, radius, radius);
}

} // namespace quendel
