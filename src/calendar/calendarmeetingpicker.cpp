/*
 * Lets the user choose one meeting from a list that is fetched page by page. The constructor
 * builds the controls and starts the first load; afterwards a period button goes through
 * setPeriod() and the "Load more" row through loadMore(), and both end in the load() coroutine. An
 * answer reaches the model, the next offset and the error text only if it still belongs to the
 * period shown. Choosing an event row hands the event to the callback and accepts the dialog.
 */
#include "calendar/calendarmeetingpicker.h"

#include "api/apiclient.h"
#include "api/endpoints/calendarendpoints.h"
#include "calendar/calendareventlistmodel.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "ui/design/palette.h"
#include "ui/design/plaintext.h"
#include "ui/design/theme.h"
#include "ui/design/themefollowing.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace quendel {

namespace {

/// Draws an event row as its title over its date and time, and "Load more" in the accent colour.
class MeetingRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool loadMore = index.data(CalendarEventListModel::IsLoadMoreRole).toBool();
        // The two kinds of row differ in height, so the list must not be set to uniform item
        // sizes.
        return QSize(option.rect.width(), loadMore ? 32 : 46);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem base(option);
        initStyleOption(&base, index);
        // initStyleOption() has filled in the title. With the text cleared, the style draws just
        // the row's background and state, and the texts are painted over it below.
        base.text.clear();
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, option.widget);
        const Theme &theme = Theme::shared();
        const QRect area = option.rect.adjusted(10, 5, -10, -5);
        // A selected row sits on the highlight: its texts take the highlighted-text colour.
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QColor highlighted = option.palette.color(QPalette::HighlightedText);
        // The view paints its other rows with the same painter, so the font and pen set here are
        // put back at the end.
        painter->save();
        if (index.data(CalendarEventListModel::IsLoadMoreRole).toBool()) {
            painter->setFont(Theme::uiFont(13, QFont::Medium));
            painter->setPen(selected ? highlighted : theme.color(palette::workspaceAccentColor));
            painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
        } else {
            const QFont titleFont = Theme::uiFont(13, QFont::Medium);
            const QFont detailFont = Theme::uiFont(11);
            const int titleHeight = QFontMetrics(titleFont).height();
            painter->setFont(titleFont);
            painter->setPen(selected ? highlighted : theme.color(palette::workspacePrimaryTextColor));
            painter->drawText(QRect(area.left(), area.top(), area.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(titleFont).elidedText(index.data().toString(), Qt::ElideRight, area.width()));
            painter->setFont(detailFont);
            painter->setPen(selected ? highlighted : theme.color(palette::workspaceSecondaryTextColor));
            painter->drawText(QRect(area.left(), area.top() + titleHeight + 2, area.width(), area.height() - titleHeight - 2),
                              Qt::AlignLeft | Qt::AlignTop,
                              QFontMetrics(detailFont).elidedText(index.data(CalendarEventListModel::DetailRole).toString(),
                                                                  Qt::ElideRight, area.width()));
        }
        painter->restore();
    }
};

QLabel *secondaryLabel(const QString &text, qreal pixelSize, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Theme::uiFont(pixelSize));
    setThemedPaletteColor(label, QPalette::WindowText, palette::workspaceSecondaryTextColor);
    return label;
}

} // namespace

CalendarMeetingPicker::CalendarMeetingPicker(APIClient &client, std::optional<double> start, std::optional<double> end,
                                             OnSelect onSelect, QWidget *parent)
    : QDialog(parent)
    , m_client(&client)
    , m_start(start)
    , m_end(end)
    , m_onSelect(std::move(onSelect))
    , m_model(new CalendarEventListModel(this))
{
    setWindowTitle(localizedEnglishText("Link meeting"));
    resize(520, 430);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(localizedEnglishText("Link meeting"), this);
    title->setFont(Theme::uiFont(20, QFont::Bold));
    header->addWidget(title);
    header->addStretch();
    auto *cancel = new QPushButton(localizedEnglishText("Cancel"), this);
    // Push buttons in a dialog are auto-default, so without this Enter could press Cancel.
    cancel->setAutoDefault(false);
    m_cancel = cancel;
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Sends the button's key presses through eventFilter(), which turns Down into a move to the
    // list; the period buttons get the same.
    cancel->installEventFilter(this);
    header->addWidget(cancel);
    column->addLayout(header);

    column->addWidget(secondaryLabel(
        localizedEnglishText("The meeting title and time will be visible to everyone with access to the transcript."), 11, this));

    // A segmented row: one checked period at most (none while the initial "suggested" is not offered).
    auto *segments = new QWidget(this);
    segments->setAccessibleName(localizedEnglishText("Meetings"));
    auto *segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    m_periods = new QButtonGroup(this);
    m_periods->setExclusive(true);
    const std::pair<QString, const char *> periods[] = {
        {suggestedPeriod, "Suggested"}, {upcomingPeriod, "Upcoming"}, {pastPeriod, "Past"}};
    for (const auto &[period, label] : periods) {
        if (period == suggestedPeriod && !m_start)
            continue;
        auto *button = new QToolButton(segments);
        button->setText(localizedEnglishText(label));
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // periodButton() finds a button by this property, so the shown label can be translated
        // freely.
        button->setProperty("period", period);
        m_periods->addButton(button);
        segmentRow->addWidget(button);
        // The capture makes its own copy of the period, because the array it comes from ends with
        // the constructor.
        connect(button, &QToolButton::clicked, this, [this, period = period]() { setPeriod(period); });
        button->installEventFilter(this);
    }
    column->addWidget(segments);

    m_errorLabel = secondaryLabel(QString(), 12, this);
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);

    m_list = new QListView(this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new MeetingRowDelegate(m_list));
    m_list->setMinimumHeight(220);
    m_list->setUniformItemSizes(false);
    m_list->setAccessibleName(localizedEnglishText("Meetings"));
    // One gesture can send both clicked and activated, so activateRow() has to cope with being
    // called twice for the same row.
    connect(m_list, &QListView::clicked, this, &CalendarMeetingPicker::activateRow);
    connect(m_list, &QListView::activated, this, &CalendarMeetingPicker::activateRow);
    column->addWidget(m_list, 1);
    // The message is a child of the viewport and in no layout: it lies over the empty list, which
    // is why it is placed and sized by hand.
    m_empty = secondaryLabel(localizedEnglishText("No events found. Try Upcoming or Past."), 13, m_list->viewport());
    m_empty->move(12, 12);
    m_empty->setFixedWidth(440);
    m_empty->hide();
    // The sheet is for choosing a meeting: it opens in the list, where the arrow keys move among them.
    m_list->setFocus(Qt::OtherFocusReason);

    // Without a start the period is still "suggested" but has no button, so nothing is checked,
    // and load() asks for upcoming meetings with no start.
    if (QAbstractButton *initial = periodButton(m_period))
        initial->setChecked(true);
    load(QPointer<CalendarMeetingPicker>(this), false, m_period, m_periodLoad.token());
}

bool CalendarMeetingPicker::eventFilter(QObject *watched, QEvent *event)
{
    // Down from the controls above the list goes down into it, as it looks.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        // Returning true ends the key press here; otherwise the button would handle Down too and
        // could move to another button of its group.
        m_list->setFocus(Qt::TabFocusReason);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

const QList<CalendarEvent> &CalendarMeetingPicker::events() const
{
    return m_model->events();
}

QAbstractButton *CalendarMeetingPicker::periodButton(const QString &period) const
{
    for (QAbstractButton *button : m_periods->buttons()) {
        if (button->property("period").toString() == period)
            return button;
    }
    return nullptr;
}

void CalendarMeetingPicker::setPeriod(const QString &period)
{
    // This matters for calls from code, since a clicked button is already checked. setChecked()
    // does not emit clicked, so it does not lead back here.
    if (QAbstractButton *button = periodButton(period))
        button->setChecked(true);
    // Choosing the period already shown does not fetch it again.
    if (period == m_period)
        return;
    // The rows of the previous period stay until the new answer replaces them.
    m_period = period;
    load(QPointer<CalendarMeetingPicker>(this), false, period, m_periodLoad.renew());
}

void CalendarMeetingPicker::loadMore()
{
    // Settled guards: one load at a time, so a page is never appended twice or to another period.
    if (m_loadsRunning > 0 || !m_nextOffset)
        return;
    load(QPointer<CalendarMeetingPicker>(this), true, m_period, std::nullopt);
}

// The dialog may be destroyed while the request is awaited. The method is therefore static and
// reaches the dialog through a guarded pointer, and its parameters are taken by value so that they
// live in the coroutine's own frame.
QCoro::Task<void> CalendarMeetingPicker::load(QPointer<CalendarMeetingPicker> self, bool append, QString period,
                                              std::optional<CancellationToken> token)
{
    // Leaves before the counter goes up, so isLoading() is unaffected; loadFinished() is not sent
    // in this case.
    if (!self->m_client)
        co_return;
    ++self->m_loadsRunning;
    // "suggested" is not a period of the request: it is sent as "upcoming" together with the
    // recording's start. "upcoming" and "past" are sent as they are, without a start.
    const QString requestPeriod = period == pastPeriod ? pastPeriod : upcomingPeriod;
    // A first page starts at 0, a further one at the offset that the last applied answer named.
    const qint64 offset = append ? self->m_nextOffset.value_or(0) : 0;
    const std::optional<double> start = period == suggestedPeriod ? self->m_start : std::nullopt;
    std::optional<CalendarEventsResponse> page;
    QString failure;
    bool cancelled = false;
    try {
        auto fetching = fetchCalendarEvents(*self->m_client, requestPeriod, offset, start, self->m_end);
        page = co_await std::move(fetching);
    } catch (const std::exception &error) {
        // A cancelled request arrives here as an exception too; it is marked apart so that its
        // text is not shown as an error.
        cancelled = isCancellation(error);
        failure = errorText(error);
    }
    // This has to be the first step after the wait, as every line below uses the dialog.
    if (!self)
        co_return;
    // Counted down for dropped answers as well, or loadMore() would stay blocked by its own guard.
    --self->m_loadsRunning;
    // If "upcoming" was requested and the user has moved to "past" meanwhile, the periods differ,
    // and the answer changes neither rows nor error.
    const bool current = !cancelled && !(token && token->isCancelled()) && self->m_period == period;
    if (current) {
        if (page) {
            // setEvents() replaces all rows, so a further page is joined to the present ones
            // first.
            QList<CalendarEvent> events = append ? self->m_model->events() + page->events : page->events;
            self->m_nextOffset = page->nextOffset;
            self->m_error.reset();
            // The "Load more" row and the guard in loadMore() both depend on the next offset, so
            // the row is offered exactly when there is a page to fetch.
            self->m_model->setEvents(std::move(events), self->m_nextOffset.has_value());
        } else {
            // Rows and next offset stay as they were, so after a failed further page the same
            // "Load more" row can ask for it again.
            self->m_error = failure;
        }
        self->updateTexts();
    }
    // Sent for dropped answers too, and after the count went down, so a slot that asks isLoading()
    // gets the new state.
    Q_EMIT self->loadFinished();
}

void CalendarMeetingPicker::updateTexts()
{
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    // An empty list after a failure shows the error alone, not a claim that there are no events.
    m_empty->setVisible(m_model->events().isEmpty() && !m_error);
}

void CalendarMeetingPicker::activateRow(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const CalendarEvent *chosen = m_model->event(index.row());
    // A valid row without an event is "Load more"; the dialog stays open.
    if (!chosen) {
        loadMore();
        return;
    }
    // Keeps the callback to one call when a second signal arrives for the same choice.
    if (m_chosen)
        return;
    m_chosen = true;
    // Copied because the pointer leads into the model's list, which a later setEvents() would
    // replace while the callback still uses the event.
    const CalendarEvent event = *chosen;
    if (m_onSelect)
        m_onSelect(event);
    accept();
}

} // namespace quendel
