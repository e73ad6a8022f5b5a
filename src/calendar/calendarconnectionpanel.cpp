/*
 * Builds the calendar connection screen and keeps it in step with one state value. The constructor
 * creates the fixed controls once through the make… methods, which store pointers to them, and
 * ends by applying the default state. After that, clicks only leave as signals, and setState is
 * the path by which new values reach the controls. It rewrites visibility, enabled flags, texts
 * and switch positions on each call, while showAccounts replaces the account rows when the list
 * differs. A newly shown error also queues revealError, which scrolls the card into view.
 */
#include "calendar/calendarconnectionpanel.h"

#include "calendar/calendarelidedlabel.h"

#include "calendar/calendarpanelsection.h"
#include "calendar/calendarpreferenceswitch.h"
#include "core/localizedtext.h"
#include "ui/design/activityindicator.h"
#include "ui/design/plaintext.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "ui/design/workspaceactionbutton.h"
#include "ui/design/workspaceseparator.h"
#include "ui/design/workspacesurfacecard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace quendel {

namespace {

// Marks an account that needs reconnection, on both its icon and its text. It is a fixed colour,
// so it stays the same in the light and the dark theme.
constexpr QRgb systemOrange = qRgb(255, 149, 0);

/// One symbol drawn centred in a fixed square, optionally on a tinted rounded tile.
class SymbolView : public QWidget {
public:
    // `frame` is the side of the widget itself and `pixelSize` the size of the symbol inside it:
    // the account icon, for example, is a 16 symbol in a 32 square.
    SymbolView(QString name, qreal pixelSize, int frame, QWidget *parent)
        : QWidget(parent)
        , m_name(std::move(name))
        , m_pixelSize(pixelSize)
    {
        setFixedSize(frame, frame);
        // Lets clicks pass through to whatever lies beneath the symbol.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Replaces the name and the fixed colour together, so passing no colour drops an earlier one
    // and the symbol falls back to the theme colour in m_color.
    void setSymbol(const QString &name, std::optional<QColor> fixedColor)
    {
        m_name = name;
        m_fixedColor = fixedColor;
        update();
    }
    // Unlike setSymbol, this and setTile request no repaint; makeAccountRow calls them while it
    // builds the row, before the first paint.
    void setColor(const DynamicColor &color) { m_color = color; }
    void setTile(bool tile) { m_tile = tile; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_tile) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::shared().color(palette::workspaceAccentColor, 0.1));
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        // The theme colour is looked up on each paint instead of being stored, so a repaint after
        // a theme change picks up the new appearance. A fixed colour takes precedence.
        const QColor color = m_fixedColor.value_or(Theme::shared().color(m_color));
        symbols::paint(painter, QRectF(rect()), m_name, color, m_pixelSize);
    }

private:
    QString m_name;
    qreal m_pixelSize;
    DynamicColor m_color = palette::workspaceSecondaryTextColor;
    std::optional<QColor> m_fixedColor;
    bool m_tile = false;
};

QLabel *wrappingLabel(const QString &text, int pixelSize, bool secondary, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Theme::uiFont(pixelSize));
    // The theme's palette carries the secondary text colour as the placeholder colour.
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

/// The symbol and its text, side by side, the text wrapping.
QWidget *symbolNotice(const QString &symbol, QLabel *text, QWidget *parent)
{
    auto *notice = new QWidget(parent);
    auto *layout = new QHBoxLayout(notice);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *icon = new SymbolView(symbol, 12, 16, notice);
    // Top alignment keeps the symbol beside the first line when the text wraps over several.
    layout->addWidget(icon, 0, Qt::AlignTop);
    // Adding the label to this layout also makes it a child of the notice, whatever parent it was
    // created with, so it is shown, hidden and deleted with the notice.
    layout->addWidget(text, 1);
    return notice;
}

// The line is inset by 16 on both sides, matching the side margins of the rows it divides. The
// caller gets the surrounding box, so hiding or deleting that box takes the line with it.
QWidget *paddedSeparator(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(new WorkspaceSeparator(box));
    return box;
}

// Decides whether the account rows can stay. The comparison depends on order, so [A, B] against
// [B, A] counts as a change, and lists of different length are never equal. A change in a field
// that is not compared here causes no rebuild, so whatever a row displays or reports has to be
// part of this test.
bool sameAccounts(const QList<CalendarAccount> &a, const QList<CalendarAccount> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const CalendarAccount &x, const CalendarAccount &y) {
        return x.id == y.id && x.email == y.email && x.displayName == y.displayName && x.tokenHealth == y.tokenHealth;
    });
}

// Only the exact, case-sensitive value "active" counts as healthy; any other value makes the row
// ask for reconnection.
bool isHealthy(const CalendarAccount &account)
{
    return account.tokenHealth == QStringLiteral("active");
}

} // namespace

CalendarConnectionPanel::CalendarConnectionPanel(bool isEmbedded, QWidget *parent)
    : QWidget(parent)
    , m_embedded(isEmbedded)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // When embedded, the title bar, its close button and the footer controls are never created and
    // their pointers stay null, which is why setState tests them before use.
    if (!m_embedded)
        layout->addWidget(m_titleBar = makeTitleBar());

    // Created without a parent; the scroll area takes ownership in setWidget below.
    auto *content = new QWidget;
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(24, 24, 24, 24);
    sections->setSpacing(20);
    sections->addWidget(m_errorCard = makeErrorCard());

    // A caption sits 10 under its card rather than the stack's 20.
    auto *accountsBlock = new QWidget(content);
    auto *accountsLayout = new QVBoxLayout(accountsBlock);
    accountsLayout->setContentsMargins(0, 0, 0, 0);
    accountsLayout->setSpacing(10);
    accountsLayout->addWidget(
        new CalendarPanelSection(localizedEnglishText("Google accounts"), makeAccountsCard(), accountsBlock));
    accountsLayout->addWidget(wrappingLabel(
        localizedEnglishText("Calendar connects separately from Google sign-in. Each account shares its primary "
                             "calendar with Quendel."),
        12, true, accountsBlock));
    sections->addWidget(accountsBlock);

    // The card and its caption share one block, so setState can hide both with a single call while
    // no connection is loaded.
    m_preferencesBlock = new QWidget(content);
    auto *preferencesLayout = new QVBoxLayout(m_preferencesBlock);
    preferencesLayout->setContentsMargins(0, 0, 0, 0);
    preferencesLayout->setSpacing(10);
    m_preferencesSection = new CalendarPanelSection(localizedEnglishText("Recording preferences"),
                                                    makePreferencesCard(), m_preferencesBlock);
    preferencesLayout->addWidget(m_preferencesSection);
    preferencesLayout->addWidget(wrappingLabel(
        localizedEnglishText("Names are not used for general model training. Identified names become part of the "
                             "transcript and follow its sharing and AI processing settings. You can turn this off "
                             "at any time."),
        12, true, m_preferencesBlock));
    sections->addWidget(m_preferencesBlock);
    // Takes up the spare height, so the sections stay at the top when the viewport is taller than
    // they are.
    sections->addStretch(1);

    m_scrollArea = new QScrollArea(this);
    // The content follows the width of the viewport, so long texts wrap. That is what makes it
    // workable to switch the horizontal scroll bar off.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Focus belongs to the controls: a disabled button must not hand it to the scroll area's frame.
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setWidget(content);
    // The panel paints the page colour; the scroll area and its content (which setWidget makes
    // opaque) let it through.
    content->setAutoFillBackground(false);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scrollArea, 1);

    // The footer is added to the outer layout, not to the scrolled content, so it stays in place
    // while the sections scroll.
    if (!m_embedded) {
        layout->addWidget(new WorkspaceSeparator(this));
        layout->addWidget(m_footer = makeFooter());
    }
    // paintEvent asks for the background colour each time, so a repaint is enough to follow a
    // theme change.
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // Must come last, because setState uses the controls made above, most of them without a null
    // check. With the default state it hides the error card, the loading row, the empty label and
    // the preferences, which leaves the accounts card with its connect button.
    setState(m_state);
}

QWidget *CalendarConnectionPanel::makeTitleBar()
{
    auto *bar = new QWidget(this);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(24, 20, 24, 4);
    auto *title = new QLabel(localizedEnglishText("Calendar connections"), bar);
    title->setFont(Theme::uiFont(20, QFont::DemiBold));
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    layout->addStretch(1);
    auto *close = new QToolButton(bar);
    close->setAutoRaise(true);
    close->setFixedSize(28, 28);
    close->setIconSize(QSize(12, 12));
    close->setIcon(symbols::icon(QStringLiteral("xmark"), palette::workspaceSecondaryTextColor));
    close->setToolTip(localizedEnglishText("Close"));
    close->setAccessibleName(localizedEnglishText("Close"));
    // The key works through the button, so when setState disables the button during a busy
    // operation, Escape is blocked as well.
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, &CalendarConnectionPanel::closeRequested);
    layout->addWidget(close);
    m_closeButton = close;
    return bar;
}

// The reload button lives inside the card, so it can only be reached while the state carries an
// error.
QWidget *CalendarConnectionPanel::makeErrorCard()
{
    auto *card = new WorkspaceSurfaceCard(this);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    m_errorLabel = wrappingLabel({}, 12, false, card);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(symbolNotice(QStringLiteral("exclamationmark.triangle"), m_errorLabel, card));
    auto *reload = new WorkspaceActionButton(localizedEnglishText("Reload calendars"), false, card);
    connect(reload, &QAbstractButton::clicked, this, &CalendarConnectionPanel::reloadRequested);
    layout->addWidget(reload, 0, Qt::AlignLeft);
    m_reloadButton = reload;
    return card;
}

// Stacks the alternatives for the account list above the connect button. The empty label needs a
// loaded connection and the loading row needs none, so the two never show together. During a
// reload the rows already loaded stay visible, only disabled.
QWidget *CalendarConnectionPanel::makeAccountsCard()
{
    auto *card = new QWidget;
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_emptyLabel = new QLabel(localizedEnglishText("No calendars connected"), card);
    m_emptyLabel->setFont(Theme::uiFont(13));
    m_emptyLabel->setForegroundRole(QPalette::PlaceholderText);
    m_emptyLabel->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(m_emptyLabel);

    m_loadingRow = new QWidget(card);
    auto *loading = new QHBoxLayout(m_loadingRow);
    loading->setContentsMargins(16, 16, 16, 16);
    loading->setSpacing(8);
    loading->addWidget(new ActivityIndicator(14, m_loadingRow));
    auto *loadingText = new QLabel(localizedEnglishText("Loading calendars…"), m_loadingRow);
    loadingText->setFont(Theme::uiFont(12));
    loading->addWidget(loadingText, 1);
    layout->addWidget(m_loadingRow);

    m_rowsBox = new QWidget(card);
    // showAccounts casts this box's layout to QVBoxLayout without checking, so the type has to
    // stay the same in both places.
    auto *rows = new QVBoxLayout(m_rowsBox);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    layout->addWidget(m_rowsBox);

    auto *connectBox = new QWidget(card);
    auto *connectLayout = new QHBoxLayout(connectBox);
    connectLayout->setContentsMargins(12, 12, 12, 12);
    auto *connectButton = new WorkspaceActionButton(QStringLiteral("+  ") + localizedEnglishText("Connect Google Calendar"),
                                                    false, connectBox);
    // Leaves out the "+" that the visible text starts with, so a screen reader announces just the
    // action.
    connectButton->setAccessibleName(localizedEnglishText("Connect Google Calendar"));
    connect(connectButton, &QAbstractButton::clicked, this, &CalendarConnectionPanel::connectRequested);
    connectLayout->addWidget(connectButton);
    connectLayout->addStretch(1);
    m_connectButton = connectButton;
    layout->addWidget(connectBox);

    // No browser sheet here for the user to close: while a connect waits, the panel says so and
    // offers to stop waiting.
    m_browserWaitRow = new QWidget(card);
    auto *wait = new QHBoxLayout(m_browserWaitRow);
    wait->setContentsMargins(16, 0, 12, 12);
    wait->setSpacing(8);
    wait->addWidget(new ActivityIndicator(14, m_browserWaitRow));
    auto *waitText = new QLabel(localizedEnglishText("Waiting for the browser…"), m_browserWaitRow);
    waitText->setFont(Theme::uiFont(12));
    wait->addWidget(waitText, 1);
    auto *cancel = new WorkspaceActionButton(localizedEnglishText("Cancel"), false, m_browserWaitRow);
    connect(cancel, &QAbstractButton::clicked, this, &CalendarConnectionPanel::browserWaitCancelRequested);
    wait->addWidget(cancel);
    m_browserWaitCancel = cancel;
    layout->addWidget(m_browserWaitRow);
    return card;
}

// Has to create a row for each CalendarPreference value: setState writes to all three entries of
// m_switches and expects none to be null.
QWidget *CalendarConnectionPanel::makePreferencesCard()
{
    auto *card = new QWidget;
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makePreferenceRow(
        CalendarPreference::Reminders, localizedEnglishText("Meeting reminders"),
        localizedEnglishText("Get a reminder when a meeting with two or more participants starts, and when a linked "
                             "meeting ends while you are recording.")));

    auto *warningText = wrappingLabel(localizedEnglishText("Meeting alerts cannot be shown: no notification service is "
                                                           "running on this desktop."),
                                      12, true, card);
    // The warning sits above the first separator, so it reads as part of the reminders row. It is
    // not listed in m_preferenceRows and therefore is not disabled with the rows.
    m_alertsWarning = new QWidget(card);
    auto *warning = new QVBoxLayout(m_alertsWarning);
    warning->setContentsMargins(16, 0, 16, 16);
    warning->addWidget(symbolNotice(QStringLiteral("bell.slash"), warningText, m_alertsWarning));
    layout->addWidget(m_alertsWarning);

    layout->addWidget(paddedSeparator(card));
    layout->addWidget(makePreferenceRow(
        CalendarPreference::EventTitle, localizedEnglishText("Use event name for transcript"),
        localizedEnglishText("Use the event name when recording from Calendar or linking a meeting. You can rename "
                             "the transcript later. Existing links are unchanged.")));
    layout->addWidget(paddedSeparator(card));
    layout->addWidget(makePreferenceRow(
        CalendarPreference::SpeakerNames, localizedEnglishText("Identify speakers"),
        localizedEnglishText("Send participant names from linked meetings to AssemblyAI to identify speakers.")));
    return card;
}

QWidget *CalendarConnectionPanel::makePreferenceRow(CalendarPreference preference, const QString &title,
                                                    const QString &help)
{
    // Has no parent yet; the preferences card adopts the row when it adds it to its layout.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(5);
    auto *titleLabel = new QLabel(title, row);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(Theme::uiFont(13, QFont::Medium));
    texts->addWidget(titleLabel);
    texts->addWidget(wrappingLabel(help, 12, true, row));
    layout->addLayout(texts, 1);
    auto *toggle = new CalendarPreferenceSwitch(row);
    toggle->setAccessibleName(title);
    toggle->setAccessibleDescription(help);
    // Listens to clicked, which setChecked does not emit, so a state applied by setState is not
    // reported back to the owner as a user's change.
    connect(toggle, &QAbstractButton::clicked, this,
            [this, preference](bool isOn) { Q_EMIT preferenceWritten(preference, isOn); });
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    // The enum value is the index: Reminders is 0, EventTitle 1 and SpeakerNames 2. The `values`
    // array in setState relies on the same order.
    m_switches[int(preference)] = toggle;
    m_preferenceRows.append(row);
    return row;
}

QWidget *CalendarConnectionPanel::makeFooter()
{
    auto *footer = new QWidget(this);
    auto *layout = new QHBoxLayout(footer);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(10);
    m_footerProgress = new ActivityIndicator(14, footer);
    layout->addWidget(m_footerProgress);
    m_busyLabel = new QLabel(localizedEnglishText("Updating calendars…"), footer);
    m_busyLabel->setFont(Theme::uiFont(12));
    m_busyLabel->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_busyLabel);
    layout->addStretch(1);
    auto *done = new WorkspaceActionButton(localizedEnglishText("Done"), true, footer);
    // As with Escape on the close button, the key has no effect while setState keeps this button
    // disabled.
    done->setShortcut(QKeySequence(Qt::Key_Return));
    connect(done, &QAbstractButton::clicked, this, &CalendarConnectionPanel::closeRequested);
    layout->addWidget(done);
    m_doneButton = done;
    return footer;
}

// Presence alone decides: an e-mail that is set but empty is still returned, and the later choices
// are not tried.
QString CalendarConnectionPanel::accountName(const CalendarAccount &account)
{
    if (account.email)
        return *account.email;
    if (account.displayName)
        return *account.displayName;
    return QStringLiteral("Google Calendar");
}

// Builds the widgets for one account and returns pointers to them, but does not place them;
// showAccounts adds row and separator to the layout. The widgets belong to m_rowsBox, so the
// pointers hold only until showAccounts discards the row.
CalendarConnectionPanel::AccountRow CalendarConnectionPanel::makeAccountRow(const CalendarAccount &account)
{
    AccountRow shown;
    shown.account = account;
    const QString name = accountName(account);
    shown.row = new QWidget(m_rowsBox);
    auto *layout = new QHBoxLayout(shown.row);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);

    auto *icon = new SymbolView(QStringLiteral("calendar"), 16, 32, shown.row);
    icon->setColor(palette::workspaceAccentColor);
    icon->setTile(true);
    layout->addWidget(icon);

    auto *summary = new QVBoxLayout;
    summary->setSpacing(4);
    // Eliding in the middle keeps both ends of a long address readable, the start of the name and
    // the end of the domain.
    auto *nameLabel = new CalendarElidedLabel(Qt::ElideMiddle, 1, shown.row);
    nameLabel->setFont(Theme::uiFont(13, QFont::Medium));
    nameLabel->setWholeText(name);
    summary->addWidget(nameLabel);
    auto *healthBox = new QHBoxLayout;
    healthBox->setSpacing(4);
    const bool healthy = isHealthy(account);
    auto *healthIcon = new SymbolView({}, 11, 14, shown.row);
    // A healthy account passes no fixed colour, so its symbol uses the secondary theme colour; an
    // unhealthy one gets orange.
    healthIcon->setSymbol(healthy ? QStringLiteral("checkmark.circle") : QStringLiteral("exclamationmark.circle"),
                          healthy ? std::nullopt : std::optional<QColor>(QColor(systemOrange)));
    healthBox->addWidget(healthIcon);
    shown.health = new QLabel(healthy ? localizedEnglishText("Connected") : localizedEnglishText("Needs reconnection"),
                              shown.row);
    shown.health->setFont(Theme::uiFont(11));
    if (healthy) {
        shown.health->setForegroundRole(QPalette::PlaceholderText);
    } else {
        QPalette colours = shown.health->palette();
        colours.setColor(QPalette::WindowText, QColor(systemOrange));
        shown.health->setPalette(colours);
    }
    healthBox->addWidget(shown.health);
    healthBox->addStretch(1);
    summary->addLayout(healthBox);
    layout->addLayout(summary, 1);
    shown.name = nameLabel;

    if (!healthy) {
        auto *reconnect = new WorkspaceActionButton(localizedEnglishText("Reconnect"), false, shown.row);
        // Sends the same signal as the connect button, so the owner is not told which account the
        // click came from.
        connect(reconnect, &QAbstractButton::clicked, this, &CalendarConnectionPanel::connectRequested);
        layout->addWidget(reconnect);
        shown.reconnect = reconnect;
    }

    auto *menuButton = new QToolButton(shown.row);
    menuButton->setAutoRaise(true);
    menuButton->setFixedSize(28, 28);
    menuButton->setIcon(symbols::icon(QStringLiteral("ellipsis"), palette::workspaceSecondaryTextColor));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    // Hides the small arrow that a tool button with a menu would otherwise draw beside the
    // ellipsis.
    menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    menuButton->setToolTip(localizedEnglishText("Manage calendar account"));
    // Includes the account name so that the otherwise identical menu buttons can be told apart by
    // a screen reader.
    menuButton->setAccessibleName(localizedText(QStringLiteral("Manage %@"), QStringLiteral("Manage %@"), {name}));
    auto *menu = new QMenu(menuButton);
    shown.disconnect = menu->addAction(localizedEnglishText("Disconnect…"));
    // The lambda holds its own copy of the account, so the signal carries the values the row was
    // built with and does not depend on m_rows.
    connect(shown.disconnect, &QAction::triggered, this, [this, account] { Q_EMIT disconnectRequested(account); });
    menuButton->setMenu(menu);
    layout->addWidget(menuButton);
    shown.menuButton = menuButton;

    // A sibling of the row, not a child, so it has to be hidden and deleted separately.
    shown.separator = paddedSeparator(m_rowsBox);
    return shown;
}

// Replaces all rows or none: if one of two accounts is disconnected, both old rows go and one new
// row is made. When nothing compared has changed, the early return keeps the existing widgets, and
// with them an open menu or the keyboard focus.
void CalendarConnectionPanel::showAccounts(const QList<CalendarAccount> &accounts)
{
    QList<CalendarAccount> shown;
    for (const AccountRow &row : m_rows)
        shown.append(row.account);
    if (sameAccounts(shown, accounts))
        return;
    // Old rows go after the current event: one of their own buttons may be what led here.
    for (const AccountRow &row : std::as_const(m_rows)) {
        // deleteLater leaves the widgets alive until control returns to the event loop; hiding
        // them now keeps them from showing together with the new rows.
        row.row->hide();
        row.separator->hide();
        row.row->deleteLater();
        row.separator->deleteLater();
    }
    // Forgets the old pointers right away, so the loop in setState that follows this call touches
    // only the new rows.
    m_rows.clear();
    auto *layout = static_cast<QVBoxLayout *>(m_rowsBox->layout());
    for (const CalendarAccount &account : accounts) {
        AccountRow row = makeAccountRow(account);
        layout->addWidget(row.row);
        layout->addWidget(row.separator);
        m_rows.append(row);
    }
}

void CalendarConnectionPanel::setState(const CalendarConnectionPanelState &state)
{
    m_state = state;
    // Loading blocks the commands on accounts and preferences, but the close and "Done" buttons
    // look at isBusy alone, so the panel can still be closed during a load.
    const bool blocked = state.isBusy || state.isLoading;
    const bool hasConnection = state.connection.has_value();

    if (m_closeButton)
        m_closeButton->setEnabled(!state.isBusy);
    if (m_doneButton)
        m_doneButton->setEnabled(!state.isBusy);
    if (m_footer) {
        m_footerProgress->setVisible(state.isBusy);
        m_busyLabel->setVisible(state.isBusy);
    }

    // Has to be worked out before the next two lines overwrite the card and its text. If "A" is
    // showing, another state with "A" gives false and leaves the scroll position alone, while "B"
    // gives true. isHidden reads the card's own flag, so the test also works while the panel
    // itself is not on screen.
    const bool newError = state.error && (m_errorCard->isHidden() || m_errorLabel->text() != *state.error);
    m_errorCard->setVisible(state.error.has_value());
    m_errorLabel->setText(state.error.value_or(QString()));
    if (newError) {
        // A switch far down the page may have failed: its error, at the top, is brought into view
        // once the card has its place.
        QMetaObject::invokeMethod(this, [this] { revealError(); }, Qt::QueuedConnection);
    }
    m_reloadButton->setEnabled(!blocked);

    m_emptyLabel->setVisible(hasConnection && state.connection->accounts.isEmpty());
    m_loadingRow->setVisible(!hasConnection && state.isLoading);
    // Without a connection an empty list is passed, which removes any rows left from before.
    showAccounts(hasConnection ? state.connection->accounts : QList<CalendarAccount>());
    // Runs after showAccounts so that rows made a moment ago are also disabled when the panel is
    // blocked.
    for (const AccountRow &row : std::as_const(m_rows))
        row.row->setEnabled(!blocked);
    m_connectButton->setEnabled(!blocked);
    // The cancel button in this row is not tied to `blocked`, so the wait can be ended while the
    // rest of the panel is disabled.
    m_browserWaitRow->setVisible(state.isWaitingForBrowser);

    m_preferencesBlock->setVisible(hasConnection);
    const bool values[3] = {state.remindersEnabled, state.eventTitleEnabled, state.speakerNamesEnabled};
    for (int index = 0; index < 3; ++index) {
        // Holds back the switch's signals, such as toggled, while it takes the owner's value. A
        // change the owner did not accept falls back here to the value in the state.
        const QSignalBlocker quiet(m_switches[index]);
        m_switches[index]->setChecked(values[index]);
    }
    for (QWidget *row : std::as_const(m_preferenceRows))
        row->setEnabled(!blocked);
    // A missing notification service matters only while reminders are on, so switching them off
    // also removes the warning.
    m_alertsWarning->setVisible(state.remindersEnabled && state.notificationAlertsDisabled);
}

void CalendarConnectionPanel::revealError()
{
    // This call was queued, so a later state may have cleared the error in the meantime.
    if (m_errorCard->isHidden())
        return;
    // Every scrolling area around the card, the panel's own and any page the panel sits in.
    for (QWidget *ancestor = m_errorCard->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        // The walk goes from the inner area outwards, and each one scrolls just far enough to show
        // the card, with no extra margin.
        if (auto *area = qobject_cast<QScrollArea *>(ancestor))
            area->ensureWidgetVisible(m_errorCard, 0, 0);
    }
}

QAbstractButton *CalendarConnectionPanel::preferenceSwitch(CalendarPreference preference) const
{
    return m_switches[int(preference)];
}

QColor CalendarConnectionPanel::backgroundColor() const
{
    // The embedded colours are the calendar screens' page colour; a sheet sits a shade apart.
    if (Theme::shared().isDark())
        return m_embedded ? QColor(19, 21, 28) : QColor(29, 32, 41);
    return m_embedded ? QColor::fromRgbF(0.985f, 0.986f, 0.993f) : QColor::fromRgbF(0.925f, 0.932f, 0.956f);
}

// Fills the whole panel first; the children are painted over it, and those without a background of
// their own let this colour show through.
void CalendarConnectionPanel::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), backgroundColor());
}

} // namespace quendel
