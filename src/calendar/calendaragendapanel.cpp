/*
 * Shows the agenda as a page with a header, a status card or error banner, and one card per day.
 * Everything follows from setState(): changed events or a changed period drop the cards and group
 * the events again, while other changes refresh the built cards in place. Cards are then built
 * from the first day downwards only as far as scrolling needs, so the built sections always match
 * the first entries of the grouped days. Presses change no state here; they go out as signals, and
 * the owner answers with a new state.
 */
#include "calendar/calendaragendapanel.h"

#include "calendar/calendaragendaeventrow.h"
#include "calendar/calendarpanelsection.h"
#include "core/clock.h"
#include "core/localizedtext.h"
#include "ui/design/activityindicator.h"
#include "ui/design/focusring.h"
#include "ui/design/plaintext.h"
#include "ui/design/symbols.h"
#include "ui/design/textcolor.h"
#include "ui/design/theme.h"
#include "ui/design/workspaceactionbutton.h"
#include "ui/design/workspaceseparator.h"
#include "ui/design/workspacesurfacecard.h"
#include "ui/design/themefollowing.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace quendel {

namespace {

constexpr int pagePadding = 24;
constexpr int stackSpacing = 24;
constexpr int maximumPageWidth = 960;

// State.period is compared with these texts here and with CalendarAgendaDay's own "past" when days
// are sorted, so the two spellings must stay the same.
const QString upcomingPeriod = QStringLiteral("upcoming");
const QString pastPeriod = QStringLiteral("past");

/// A system symbol in the accent colour, hidden from assistive technologies.
class SymbolView : public QWidget {
public:
    SymbolView(qreal pixelSize, int frame, QWidget *parent)
        : QWidget(parent)
        , m_pixelSize(pixelSize)
    {
        // A fixed square, so changing the symbol never moves the text beside it.
        setFixedSize(frame, frame);
        setAccessibleName(QString());
        setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }
    // Nothing is laid out again, since the size is fixed; a repaint is enough.
    void setSymbol(const QString &name)
    {
        m_name = name;
        update();
    }
    QString symbol() const { return m_name; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        symbols::paint(painter, rect(), m_name, Theme::shared().color(palette::workspaceAccentColor), m_pixelSize);
    }

private:
    qreal m_pixelSize;
    QString m_name;
};

/// A period tab: its title over a 2-pixel bar in the accent colour while selected.
class PeriodTab : public QAbstractButton {
public:
    PeriodTab(const QString &title, const QString &value, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(title);
        // The value ties the tab to State.period. updateStatus() and periodTab() read it back, so
        // the translated title is never compared.
        setProperty("period", value);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setProperty(FocusRing::radiusProperty, qreal(4));
        setAccessibleName(title);
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }
    QSize sizeHint() const override
    {
        // Measured in the medium weight, which the selected tab is drawn with, so choosing a tab
        // does not change its width or shift its neighbour.
        const QFontMetrics metrics(Theme::uiFont(14, QFont::Medium));
        return {metrics.horizontalAdvance(text()) + 2, 38};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        Theme &theme = Theme::shared();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        painter.setFont(Theme::uiFont(14, selected ? QFont::Medium : QFont::Normal));
        painter.setPen(theme.color(selected ? palette::workspacePrimaryTextColor : palette::workspaceSecondaryTextColor));
        painter.drawText(rect(), Qt::AlignCenter, text());
        // The bar lies inside the tab's own height: at 38 pixels it fills 36 to 38, so the title
        // does not move when it appears.
        if (selected) {
            QPainterPath bar;
            bar.addRoundedRect(QRectF(0, height() - 2, width(), 2), 1, 1);
            painter.fillPath(bar, theme.color(palette::workspaceAccentColor));
        }
    }
};

QLabel *textLabel(const QString &text, qreal pixelSize, QFont::Weight weight, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    label->setFont(Theme::uiFont(pixelSize, weight));
    return label;
}

} // namespace

/// One day's card: its title over the day's rows, a separator between every two rows.
class CalendarAgendaPanel::DaySection : public QWidget {
public:
    // Builds a row for each event at once; what is put off until scrolling is the whole section,
    // not its rows. `panel` is only the sender of the signals, while `parent` owns the widget.
    DaySection(const QString &title, const QList<CalendarEvent> &events, bool showsAccounts, double now,
               bool canStartRecording, CalendarAgendaPanel *panel, QWidget *parent)
        : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        auto *card = new QWidget;
        auto *rows = new QVBoxLayout(card);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (const CalendarEvent &event : events) {
            auto *row = new CalendarAgendaEventRow(event, showsAccounts, now, card);
            // The row's constructor leaves "Record" enabled, so the real recording state is set
            // before the row is shown.
            row->updateRecordOffer(now, canStartRecording);
            // The lambda keeps its own copy of the event, so it stays valid after the panel's
            // state is replaced. Emitting may lead straight to a new state and to the removal of
            // this very card, which is why rebuildDays() deletes later.
            connect(row, &CalendarAgendaEventRow::openRequested, panel,
                    [panel, event] { Q_EMIT panel->openRequested(event); });
            connect(row, &CalendarAgendaEventRow::recordRequested, panel,
                    [panel, event] { Q_EMIT panel->recordRequested(event); });
            rows->addWidget(row);
            m_rows.append(row);
            if (event.id == events.last().id)
                continue;
            // The inset equals the row's own side margin of 16, so the line starts and ends with
            // the row's content.
            auto *inset = new QHBoxLayout;
            inset->setContentsMargins(16, 0, 16, 0);
            auto *separator = new WorkspaceSeparator(card);
            separator->setFixedHeight(1);
            inset->addWidget(separator);
            rows->addLayout(inset);
            m_separators.append(separator);
        }
        auto *section = new CalendarPanelSection(title, card, this);
        // The label belongs to the section widget; the pointer is kept so that refresh() can
        // change the title without building the card again.
        m_title = section->titleLabel();
        m_title->setAccessibleName(title);
        column->addWidget(section);
    }

    // Changes only what time or a recording can change: the title's relative day and the record
    // offers. The rows and their events stay, so hover and keyboard focus are not lost.
    void refresh(const QString &title, double now, bool canStartRecording)
    {
        m_title->setText(title);
        m_title->setAccessibleName(title);
        for (CalendarAgendaEventRow *row : std::as_const(m_rows))
            row->updateRecordOffer(now, canStartRecording);
    }

    QLabel *title() const { return m_title; }
    const QList<CalendarAgendaEventRow *> &rows() const { return m_rows; }
    const QList<QWidget *> &separators() const { return m_separators; }

private:
    QLabel *m_title = nullptr;
    QList<CalendarAgendaEventRow *> m_rows;
    QList<QWidget *> m_separators;
};

// Builds the fixed frame once; setState() later fills it. The order matters in two places:
// m_content must exist before the status card and banner that are made inside it, and
// updateStatus() at the end touches widgets from every part.
CalendarAgendaPanel::CalendarAgendaPanel(Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("CalendarAgendaPanel"));
    auto *page = new QHBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *column = new QWidget(this);
    column->setMaximumWidth(maximumPageWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The header is outside the scroll area, so the title and tabs stay in view while the days
    // move.
    stack->addWidget(makeHeader());

    m_scroll = new QScrollArea(column);
    m_scroll->setObjectName(QStringLiteral("agendaScrollArea"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width and only its height can exceed it, so the horizontal
    // scroll bar can be off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    auto *list = new QVBoxLayout(m_content);
    list->setContentsMargins(pagePadding, pagePadding, pagePadding, pagePadding);
    list->setSpacing(stackSpacing);
    list->addWidget(makeStatusCard());
    list->addWidget(makeErrorBanner());
    // Day cards get a column of their own, so they can be added and removed without counting the
    // card and banner above or the "load more" row below.
    auto *days = new QWidget(m_content);
    m_dayColumn = new QVBoxLayout(days);
    m_dayColumn->setContentsMargins(0, 0, 0, 0);
    m_dayColumn->setSpacing(stackSpacing);
    list->addWidget(days);
    m_loadMoreRow = new QWidget(m_content);
    auto *loadMoreLine = new QHBoxLayout(m_loadMoreRow);
    loadMoreLine->setContentsMargins(0, 0, 0, 0);
    m_loadMore = new WorkspaceActionButton(localizedEnglishText("Load more events"), false, m_loadMoreRow);
    m_loadMore->setObjectName(QStringLiteral("agendaLoadMore"));
    connect(m_loadMore, &QAbstractButton::clicked, this, &CalendarAgendaPanel::loadMoreRequested);
    loadMoreLine->addStretch();
    loadMoreLine->addWidget(m_loadMore);
    loadMoreLine->addStretch();
    list->addWidget(m_loadMoreRow);
    // Takes the spare height of a short list, so the cards stay at the top and are not stretched.
    list->addStretch();
    m_scroll->setWidget(m_content);
    // QScrollArea::setWidget turns the automatic background on, so it has to be turned off again
    // here, or it would cover the page colour painted by the panel.
    m_content->setAutoFillBackground(false);
    stack->addWidget(m_scroll, 1);

    // The column has the only stretch factor and takes the full width up to its maximum. What is
    // left goes to the two empty sides: a panel 1200 wide gives a column of 960 with 120 on each
    // side.
    page->addStretch(0);
    page->addWidget(column, 1);
    page->addStretch(0);

    // Day cards are built as the area scrolls or grows.
    m_scroll->viewport()->installEventFilter(this);
    // Scrolling moves the goal further down, and the range changes when the content's height does,
    // so both ask again whether cards are missing. The repeated calls come to an end, because
    // nothing is added once the goal is passed or no day is left.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &CalendarAgendaPanel::buildVisibleDays);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &CalendarAgendaPanel::buildVisibleDays);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // Gives the widgets the look of the initial state, so the panel is consistent before the first
    // setState().
    updateStatus();
}

CalendarAgendaPanel::~CalendarAgendaPanel() = default;

// The header has no parent yet; adding it to the column's layout gives it one, and with it an
// owner.
QWidget *CalendarAgendaPanel::makeHeader()
{
    auto *header = new QWidget;
    auto *rows = new QVBoxLayout(header);
    rows->setContentsMargins(pagePadding, pagePadding, pagePadding, 0);
    rows->setSpacing(16);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    QLabel *title = textLabel(localizedEnglishText("Calendar"), 24, QFont::DemiBold, header);
    title->setAccessibleName(localizedEnglishText("Calendar"));
    setTextColor(title, palette::workspacePrimaryTextColor);
    titleRow->addWidget(title);
    titleRow->addSpacing(16);
    titleRow->addStretch();
    m_settings = new WorkspaceActionButton(localizedEnglishText("Calendars"), false, header);
    m_settings->setObjectName(QStringLiteral("agendaSettings"));
    m_settings->setToolTip(localizedEnglishText("Manage calendar connections and recording preferences"));
    connect(m_settings, &QAbstractButton::clicked, this, &CalendarAgendaPanel::settingsRequested);
    titleRow->addWidget(m_settings);
    auto *refresh = new QToolButton(header);
    refresh->setObjectName(QStringLiteral("agendaRefresh"));
    refresh->setIcon(symbols::icon(QStringLiteral("arrow.clockwise"), palette::workspaceSecondaryTextColor));
    refresh->setIconSize(QSize(16, 16));
    refresh->setFixedSize(34, 34);
    refresh->setAutoRaise(true);
    refresh->setToolTip(localizedEnglishText("Refresh events"));
    refresh->setAccessibleName(localizedEnglishText("Refresh events"));
    connect(refresh, &QAbstractButton::clicked, this, &CalendarAgendaPanel::refreshRequested);
    m_refresh = refresh;
    titleRow->addWidget(refresh);
    rows->addLayout(titleRow);

    auto *periods = new QWidget(header);
    auto *periodRow = new QHBoxLayout(periods);
    periodRow->setContentsMargins(0, 0, 0, 0);
    periodRow->setSpacing(24);
    // The first text is the value kept in the state and sent with the signal, the second the
    // English label to translate.
    const std::pair<QString, const char *> tabs[] = {{upcomingPeriod, "Upcoming"}, {pastPeriod, "Past"}};
    for (const auto &[value, label] : tabs) {
        auto *tab = new PeriodTab(localizedEnglishText(label), value, periods);
        // `value` is copied into the lambda, because the array it refers to is gone when this
        // method returns.
        connect(tab, &QAbstractButton::clicked, this, [this, tab, value = value] {
            // The state decides which tab shows as selected, not the press.
            tab->setChecked(m_state.period == tab->property("period").toString());
            // A checkable button has already toggled when `clicked` arrives, so without the line
            // above, a press on the selected tab would clear it. The signal goes out for the
            // selected tab too.
            Q_EMIT periodChosen(value);
        });
        periodRow->addWidget(tab);
        m_tabs.append(tab);
    }
    periodRow->addStretch();
    m_progress = new ActivityIndicator(14, periods);
    m_progress->setAccessibleName(localizedEnglishText("Loading events…"));
    periodRow->addWidget(m_progress);
    auto *tabsWithLine = new QVBoxLayout;
    tabsWithLine->setSpacing(0);
    tabsWithLine->addWidget(periods);
    tabsWithLine->addWidget(new WorkspaceSeparator(header));
    rows->addLayout(tabsWithLine);
    return header;
}

// Creates the card with empty texts; updateStatus() fills them and decides whether the card shows.
// It uses m_content as parent, so that must exist first.
QWidget *CalendarAgendaPanel::makeStatusCard()
{
    m_statusCard = new WorkspaceSurfaceCard(m_content);
    m_statusCard->setObjectName(QStringLiteral("agendaStatusCard"));
    auto *row = new QHBoxLayout(m_statusCard);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(16);
    m_statusSymbol = new SymbolView(24, 32, m_statusCard);
    row->addWidget(m_statusSymbol, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    m_statusTitle = textLabel(QString(), 16, QFont::DemiBold, m_statusCard);
    setTextColor(m_statusTitle, palette::workspacePrimaryTextColor);
    texts->addWidget(m_statusTitle);
    m_statusMessage = textLabel(QString(), 13, QFont::Normal, m_statusCard);
    m_statusMessage->setWordWrap(true);
    setTextColor(m_statusMessage, palette::workspaceSecondaryTextColor);
    texts->addWidget(m_statusMessage);
    m_statusButton = new WorkspaceActionButton(QString(), false, m_statusCard);
    m_statusButton->setObjectName(QStringLiteral("agendaStatusButton"));
    // One button does two jobs, chosen from the state at the moment of the press. updateStatus()
    // sets its text by the same test, "Try Again" with an error and "Manage calendars" without, so
    // the two must change together.
    connect(m_statusButton, &QAbstractButton::clicked, this, [this] {
        if (m_state.error)
            Q_EMIT refreshRequested();
        else
            Q_EMIT settingsRequested();
    });
    auto *buttonLine = new QHBoxLayout;
    buttonLine->setContentsMargins(0, 4, 0, 0);
    buttonLine->addWidget(m_statusButton);
    buttonLine->addStretch();
    texts->addLayout(buttonLine);
    row->addLayout(texts, 1);
    return m_statusCard;
}

// Stands in for the status card when there are events: a failed refresh is then reported above the
// list, which stays usable.
QWidget *CalendarAgendaPanel::makeErrorBanner()
{
    m_banner = new WorkspaceSurfaceCard(m_content);
    m_banner->setObjectName(QStringLiteral("agendaErrorBanner"));
    auto *row = new QHBoxLayout(m_banner);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    auto *symbol = new QLabel(m_banner);
    showThemedSymbol(symbol, QStringLiteral("exclamationmark.triangle"), palette::workspaceSecondaryTextColor, 14);
    row->addWidget(symbol);
    m_bannerText = textLabel(QString(), 12, QFont::Normal, m_banner);
    m_bannerText->setWordWrap(true);
    setTextColor(m_bannerText, palette::workspaceSecondaryTextColor);
    row->addWidget(m_bannerText, 1);
    m_bannerButton = new WorkspaceActionButton(localizedEnglishText("Try Again"), false, m_banner);
    m_bannerButton->setObjectName(QStringLiteral("agendaBannerTryAgain"));
    connect(m_bannerButton, &QAbstractButton::clicked, this, &CalendarAgendaPanel::refreshRequested);
    row->addWidget(m_bannerButton);
    return m_banner;
}

// The order below matters. The old state is compared before it is overwritten, the days are
// grouped before cards are built from them, and updateStatus() shows or hides the banner before
// buildVisibleDays() counts its height.
void CalendarAgendaPanel::setState(const State &state)
{
    // The error, loading, "has more" and recording values are left out on purpose: a change in
    // them keeps the cards and the scroll position.
    const bool daysChanged = state.events != m_state.events || state.period != m_state.period;
    m_state = state;
    if (daysChanged)
        rebuildDays();
    else
        updateInPlace();
    updateStatus();
    buildVisibleDays();
}

// Leaves no card built; setState() calls buildVisibleDays() afterwards to make the first ones
// again.
void CalendarAgendaPanel::rebuildDays()
{
    for (const QPointer<DaySection> &section : std::as_const(m_sections)) {
        if (!section)
            continue;
        // Later: the press that led here may have come from inside a card.
        section->hide();
        // Taken out of the layout now, since the deletion comes only when control returns to the
        // event loop and new cards are added before that.
        m_dayColumn->removeWidget(section);
        section->deleteLater();
    }
    // An empty list makes building start again at the first day. It must be cleared together with
    // the regrouping, as both lists are read by the same index.
    m_sections.clear();
    m_days = CalendarAgendaDay::group(m_state.events, m_state.period);
    m_showsAccounts = CalendarAgendaDay::showsAccounts(m_state.events);
}

// Section `index` shows day `index`, so the titles can be worked out again from m_days. After
// midnight this turns yesterday's "Tomorrow" into "Today" at the next state change. Days not built
// yet get the current title when their turn comes.
void CalendarAgendaPanel::updateInPlace()
{
    const QDate today = m_clock.now().toLocalTime().date();
    for (int index = 0; index < m_sections.size(); ++index) {
        if (m_sections[index])
            m_sections[index]->refresh(CalendarAgendaDay::title(m_days[index].id, today), m_clock.nowSeconds(),
                                       m_state.canStartRecording);
    }
}

// Adds the next cards until they reach far enough below the visible part, and removes none. It can
// be called at any time after the constructor, as a call with enough cards built changes only the
// "load more" row.
void CalendarAgendaPanel::buildVisibleDays()
{
    if (m_state.events.isEmpty()) {
        m_loadMoreRow->setVisible(false);
        return;
    }
    // Cards are added while the estimated bottom of the built ones is within a screen below the
    // visible part.
    const int width = qMax(m_scroll->viewport()->width() - 2 * pagePadding, 200);
    // The scroll position plus two screens. At the top of a viewport 600 high that is 1200: with
    // cards of 500 the bottom goes from 24 to 548, 1072 and 1596, so three cards are built. A
    // viewport lower than 200 counts as 200, so there is a goal even before the area has its size.
    const int wanted = m_scroll->verticalScrollBar()->value() + 2 * qMax(m_scroll->viewport()->height(), 200);
    int bottom = pagePadding;
    // Asked relative to m_content, so the banner counts even while the panel itself is hidden.
    if (m_banner->isVisibleTo(m_content))
        bottom += m_banner->sizeHint().height() + stackSpacing;
    // The height of the built cards is added up afresh on each call, since a new width can change
    // it.
    for (const QPointer<DaySection> &section : std::as_const(m_sections)) {
        if (section)
            bottom += section->heightForWidth(width) > 0 ? section->heightForWidth(width) : section->sizeHint().height();
        bottom += stackSpacing;
    }
    const QDate today = m_clock.now().toLocalTime().date();
    // Stops when the days run out or the bottom has passed the goal; a bottom exactly at the goal
    // still gets one more card.
    while (m_sections.size() < m_days.size() && bottom <= wanted) {
        // The number of built sections is also the index of the next day, so cards are only ever
        // added at the end.
        const CalendarAgendaDay &day = m_days[m_sections.size()];
        auto *section = new DaySection(CalendarAgendaDay::title(day.id, today), day.events, m_showsAccounts,
                                       m_clock.nowSeconds(), m_state.canStartRecording, this, m_dayColumn->parentWidget());
        m_dayColumn->addWidget(section);
        m_sections.append(section);
        // The height for a width is not positive when the layout does not depend on width; the
        // size hint is used then, as for the cards above.
        const int height = section->heightForWidth(width);
        bottom += (height > 0 ? height : section->sizeHint().height()) + stackSpacing;
    }
    // While days are still waiting to be built, the end of the cards is not the end of the list,
    // so the row appears only after the last one, and only if the service has more.
    m_loadMoreRow->setVisible(m_state.hasMore && m_sections.size() == m_days.size());
}

// Derives everything outside the day cards from m_state and keeps nothing of its own, so it can be
// called again with the same state. With no events the card shows, and with events and an error
// the banner does, so the two are never visible together.
void CalendarAgendaPanel::updateStatus()
{
    const bool empty = m_state.events.isEmpty();
    const bool loading = m_state.isLoading;
    const bool failed = m_state.error.has_value();
    m_statusCard->setVisible(empty);
    m_banner->setVisible(!empty && failed);
    m_bannerText->setText(m_state.error.value_or(QString()));
    // The buttons that ask for events are disabled while a request runs, so a second one cannot be
    // started from them.
    m_bannerButton->setEnabled(!loading);
    m_loadMore->setEnabled(!loading);
    m_refresh->setEnabled(!loading);
    m_progress->setVisible(loading);
    // Exactly the tab whose value equals the state's period is checked; this is what moves the
    // selection after a press.
    for (QAbstractButton *tab : std::as_const(m_tabs))
        tab->setChecked(tab->property("period").toString() == m_state.period);

    // m_statusSymbol is always the SymbolView made in makeStatusCard(), so the cast holds; another
    // type there would need a change here and in statusSymbol().
    static_cast<SymbolView *>(m_statusSymbol)->setSymbol(failed ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("calendar"));
    QString title;
    // Loading is tested before the error, so a retry reads as loading even if the state still
    // carries the last error.
    if (loading)
        title = localizedEnglishText("Loading events…");
    else if (failed)
        title = localizedEnglishText("Couldn’t load events");
    else if (m_state.period == pastPeriod)
        title = localizedEnglishText("No past events");
    else
        title = localizedEnglishText("No upcoming events");
    m_statusTitle->setText(title);
    m_statusMessage->setVisible(!loading);
    // Reading the error directly is allowed only because `failed` says it has a value.
    m_statusMessage->setText(failed ? *m_state.error
                                    : localizedEnglishText("Meetings from your connected Google calendars appear here."));
    m_statusButton->setVisible(!loading);
    m_statusButton->setText(failed ? localizedEnglishText("Try Again") : localizedEnglishText("Manage calendars"));
    // The two texts differ in length, so the layout is told to ask for the button's size again.
    m_statusButton->updateGeometry();
}

QString CalendarAgendaPanel::statusSymbol() const
{
    return static_cast<SymbolView *>(m_statusSymbol)->symbol();
}

// Null for a period that has no tab.
QAbstractButton *CalendarAgendaPanel::periodTab(const QString &period) const
{
    for (QAbstractButton *tab : m_tabs) {
        if (tab->property("period").toString() == period)
            return tab;
    }
    return nullptr;
}

// Null for a day whose card is not built yet, even if the day is in the state. `day` counts from 0
// in display order.
QLabel *CalendarAgendaPanel::dayTitleLabel(int day) const
{
    return day < m_sections.size() && m_sections[day] ? m_sections[day]->title() : nullptr;
}

// Holds the rows of built cards only, in display order, so the list grows as the agenda is
// scrolled.
QList<CalendarAgendaEventRow *> CalendarAgendaPanel::rows() const
{
    QList<CalendarAgendaEventRow *> rows;
    for (const QPointer<DaySection> &section : m_sections) {
        if (section)
            rows += section->rows();
    }
    return rows;
}

QList<QWidget *> CalendarAgendaPanel::daySeparators(int day) const
{
    return day < m_sections.size() && m_sections[day] ? m_sections[day]->separators() : QList<QWidget *>();
}

// This fill is the background of the whole page; it shows through the scroll area because the
// viewport and the content do not fill their own.
void CalendarAgendaPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::shared().color(pageColor));
}

// A taller viewport shows more days without any scrolling, so a resize has to build cards as well.
// The event is only observed and still goes on to the viewport.
bool CalendarAgendaPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        buildVisibleDays();
    return QWidget::eventFilter(watched, event);
}

} // namespace quendel
