/*
 * Keeps the calendar accounts and preferences, changes them through the API and mirrors them to a
 * panel. Panel signals arrive at the public methods; an action passes the busy and loading check,
 * calls beginAction(), runs as a coroutine and finishes in endAction(). The members are the single
 * source of what is shown: code changes them and then calls render(), which hands the panel a
 * whole new state. The coroutines are static and hold the view through a QPointer, because it can
 * be destroyed while they wait; after a co_await they check it before touching it again.
 */
#include "calendar/calendarconnectionview.h"

#include "api/apiclient.h"
#include "api/endpoints/calendarendpoints.h"
#include "calendar/calendarpreferencesaveerror.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "core/notificationhub.h"
#include "platform/notifications/notificationserviceprobe.h"
#include "ui/design/plaintext.h"
#include "ui/design/popupplacement.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quendel {

namespace {

// In pixels: an account name wider than this is shortened in the disconnect question.
constexpr int questionNameWidth = 320;

QCoro::Task<bool> sessionBusHasNotificationService()
{
    co_return co_await isNotificationServiceRunning();
}

/// Whether the stored `answer` is what was sent: an event-title value sent must come back the
/// same; one not sent is not compared.
bool confirms(const CalendarPreferences &answer, const CalendarPreferences &sent)
{
    // With reminders on, names off and no title value sent, an answer of on, off and title on
    // confirms. With title on sent, an answer that lacks the title value does not, since an empty
    // optional differs from any value.
    return answer.remindersEnabled == sent.remindersEnabled && answer.speakerNamesEnabled == sent.speakerNamesEnabled
        && (!sent.eventTitleEnabled || answer.eventTitleEnabled == sent.eventTitleEnabled);
}

} // namespace

CalendarConnectionView::Environment CalendarConnectionView::Environment::standard()
{
    return {CalendarAuthorizationFlow::Environment::standard(), &sessionBusHasNotificationService};
}

// m_flow is built from m_environment.flow after the parameter has been moved away, so
// m_environment must stay declared before m_flow in the class.
CalendarConnectionView::CalendarConnectionView(APIClient &apiClient, bool isEmbedded, Environment environment,
                                               QWidget *parent)
    : QWidget(parent)
    , m_apiClient(&apiClient)
    , m_environment(std::move(environment))
    , m_flow(new CalendarAuthorizationFlow(m_environment.flow, this))
    , m_panel(new CalendarConnectionPanel(isEmbedded, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);

    // This class has its own connect() and disconnect(), which hide those of QObject, so signal
    // connections here need the QObject:: prefix.
    QObject::connect(m_panel, &CalendarConnectionPanel::connectRequested, this, [this] { connect(); });
    QObject::connect(m_panel, &CalendarConnectionPanel::disconnectRequested, this,
                     &CalendarConnectionView::requestDisconnect);
    QObject::connect(m_panel, &CalendarConnectionPanel::reloadRequested, this, &CalendarConnectionView::reload);
    QObject::connect(m_panel, &CalendarConnectionPanel::closeRequested, this, &CalendarConnectionView::closeRequested);
    QObject::connect(m_panel, &CalendarConnectionPanel::browserWaitCancelRequested, this,
                     &CalendarConnectionView::cancelBrowserWait);
    QObject::connect(m_panel, &CalendarConnectionPanel::preferenceWritten, this, &CalendarConnectionView::setPreference);
    QObject::connect(m_flow, &CalendarAuthorizationFlow::waitingForBrowserChanged, this, &CalendarConnectionView::render);
    // Someone may start or stop the notification service while the application is in the background.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refreshNotificationStatus(this);
    });
    // m_loading starts as true, so this first render shows the loading state, and actions are
    // refused until a load has ended.
    render();
}

CalendarConnectionView::~CalendarConnectionView() = default;

void CalendarConnectionView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimized window is
    // restored; they start no load. The token is taken from m_appearance, which hideEvent()
    // renews. reload() and the actions use the token of m_lifetime, which hiding does not renew.
    if (!event->spontaneous())
        load(this, m_appearance.renew());
}

void CalendarConnectionView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_appearance.renew();
}

// The self pointer is used unchecked up to the first co_await, because the coroutine starts
// running inside the caller's own call, while the view still exists.
QCoro::Task<void> CalendarConnectionView::refreshNotificationStatus(QPointer<CalendarConnectionView> self)
{
    auto checking = self->m_environment.isNotificationServiceRunning();
    const bool running = co_await std::move(checking);
    if (!self)
        co_return;
    self->m_notificationAlertsDisabled = !running;
    self->render();
}

// Checks the notification service first, then fetches accounts and preferences. A failed fetch is
// not thrown on: its text goes to m_error and the coroutine ends normally, so an awaiting caller
// has to look there.
QCoro::Task<void> CalendarConnectionView::load(QPointer<CalendarConnectionView> self, CancellationToken token)
{
    auto checking = refreshNotificationStatus(self);
    co_await std::move(checking);
    if (!self || !self->m_apiClient)
        co_return;
    self->m_loading = true;
    self->m_error.reset();
    self->render();
    std::optional<CalendarConnections> answer;
    std::optional<QString> failure;
    try {
        auto fetching = fetchCalendarConnections(*self->m_apiClient, token);
        answer = co_await std::move(fetching);
    } catch (const std::exception &error) {
        // Both tests are needed: the error may be the cancellation itself, or another failure that
        // surfaces after the token was cancelled. Neither is shown to the user.
        if (!isCancellation(error) && !token.isCancelled())
            failure = errorText(error);
    }
    if (!self)
        co_return;
    // A failed load keeps the accounts shown before.
    if (answer)
        self->m_connection = std::move(answer);
    else if (failure)
        self->m_error = failure;
    self->m_loading = false;
    self->render();
}

void CalendarConnectionView::reload()
{
    load(this, m_lifetime.token());
}

void CalendarConnectionView::beginAction()
{
    // The flag is set before anything is emitted, so a handler of stateChanged or busyChanged that
    // asks isBusy() already gets the new value.
    m_busy = true;
    m_error.reset();
    render();
    Q_EMIT busyChanged(true);
}

// Ends what beginAction() began. Without a failure m_error is left alone rather than cleared, so
// an error that load() stored during an account change stays visible.
void CalendarConnectionView::endAction(const std::optional<QString> &failure)
{
    // A cancelled browser step (or any abandoned work) ends without a word.
    if (failure)
        m_error = failure;
    m_busy = false;
    render();
    Q_EMIT busyChanged(false);
}

void CalendarConnectionView::connect()
{
    if (m_busy || m_loading)
        return;
    beginAction();
    // An empty account id tells runAccountChange() to connect; a filled one tells it to disconnect
    // that account.
    runAccountChange(this, std::nullopt);
}

void CalendarConnectionView::cancelBrowserWait()
{
    // m_busy is not cleared here. That is left to endAction(), once the coroutine waiting on the
    // flow comes to its end.
    m_flow->cancel();
}

QCoro::Task<void> CalendarConnectionView::runAccountChange(QPointer<CalendarConnectionView> self,
                                                           std::optional<qint64> accountToDisconnect)
{
    std::optional<QString> failure;
    try {
        if (accountToDisconnect) {
            auto deleting = deleteCalendarConnection(*self->m_apiClient, *accountToDisconnect, self->m_lifetime.token());
            co_await std::move(deleting);
        } else {
            auto connecting = self->m_flow->connect(*self->m_apiClient);
            co_await std::move(connecting);
            // The browser had the user's attention: the window that asked comes back to the front.
            if (self) {
                self->window()->raise();
                self->window()->activateWindow();
            }
        }
        if (!self)
            co_return;
        // The reload runs before the notification is posted, so after a successful fetch this view
        // already holds the new accounts when listeners hear of the change. A failed reload does
        // not throw, and the notification still goes out, because the account itself has changed
        // by then.
        auto loading = load(self, self->m_lifetime.token());
        co_await std::move(loading);
        if (!self)
            co_return;
        NotificationHub::instance().post(Notifications::calendarConnectionChanged);
    } catch (const std::exception &error) {
        if (!isCancellation(error))
            failure = errorText(error);
    }
    if (self)
        self->endAction(failure);
}

// Only asks; the busy and loading check is made in disconnect(), when the answer arrives. The
// account is kept in m_accountToDisconnect meanwhile, as a copy, so the caller's reference need
// not outlive this call.
void CalendarConnectionView::requestDisconnect(const CalendarAccount &account)
{
    m_accountToDisconnect = account;
    // The email comes first because it tells accounts apart best; the display name and then a
    // general phrase stand in when it is absent.
    const QString wholeName = account.email       ? *account.email
                              : account.displayName ? *account.displayName
                                                    : localizedEnglishText("this account");
    // The name comes from outside: one line of it, or the question outgrows the screen.
    const QString name = fontMetrics().elidedText(wholeName.simplified(), Qt::ElideMiddle, questionNameWidth);
    const QString title = localizedEnglishText("Disconnect Google Calendar?");
    const QString englishMessage
        = QStringLiteral("Events and reminders from %@ will be removed from Quendel. Your recordings will be kept.");
    auto *box = new QMessageBox(QMessageBox::Warning, title, QString(), QMessageBox::NoButton, this);
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    // The account's name comes from outside and the message box opens links in its informative text:
    // the text goes in escaped, so it holds no link, image or markup.
    box->setInformativeText(plainRichText(localizedText(englishMessage, englishMessage, {name})));
    QPushButton *confirm = box->addButton(localizedEnglishText("Disconnect"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box->addButton(localizedEnglishText("Cancel"), QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so neither Return nor Escape disconnects
    // anything by accident.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, this, [this, box, confirm] {
        const bool confirmed = box->clickedButton() == confirm;
        // The stored account is taken out whatever the answer was, so a declined choice does not
        // linger for a later question.
        const std::optional<CalendarAccount> chosen = std::exchange(m_accountToDisconnect, std::nullopt);
        if (confirmed && chosen)
            disconnect(*chosen);
    });
    m_confirmation = box;
    placeOverWindowOf(*box, *this);
    box->open();
}

void CalendarConnectionView::disconnect(const CalendarAccount &account)
{
    if (m_busy || m_loading)
        return;
    beginAction();
    // Only the id goes into the coroutine, by value, so the account reference may end as soon as
    // this call returns.
    runAccountChange(this, account.id);
}

// Shows the new value before the service has agreed to it. The state from before the change
// travels along as `previous`, so that runSave() can put it back: with reminders on, switching
// them off shows off at once, and a failed save shows on again.
void CalendarConnectionView::setPreference(CalendarPreference preference, bool isOn)
{
    if (m_busy || m_loading || !m_connection) {
        render(); // the switch goes back to the stored value
        return;
    }
    const CalendarConnections previous = *m_connection;
    CalendarPreferences preferences = previous.preferences;
    switch (preference) {
    case CalendarPreference::Reminders:
        preferences.remindersEnabled = isOn;
        break;
    case CalendarPreference::SpeakerNames:
        preferences.speakerNamesEnabled = isOn;
        break;
    case CalendarPreference::EventTitle:
        preferences.eventTitleEnabled = isOn;
        break;
    }
    m_connection->preferences = preferences;
    render();
    savePreferences(preferences, previous);
}

void CalendarConnectionView::savePreferences(const CalendarPreferences &preferences, const CalendarConnections &previous)
{
    if (m_busy || m_loading)
        return;
    beginAction();
    runSave(this, preferences, previous);
}

// Both records are taken by value: the caller's are locals or references that are gone once the
// coroutine first suspends.
QCoro::Task<void> CalendarConnectionView::runSave(QPointer<CalendarConnectionView> self, CalendarPreferences preferences,
                                                  CalendarConnections previous)
{
    std::optional<QString> failure;
    try {
        std::optional<CalendarPreferences> answer;
        try {
            auto saving = updateCalendarPreferences(*self->m_apiClient, preferences, self->m_lifetime.token());
            answer = co_await std::move(saving);
        } catch (const std::exception &) {
            // Every failure puts the old values back, a cancellation included. The rethrow lets
            // the outer handler decide whether there is something to tell the user.
            if (self)
                self->m_connection = previous;
            throw;
        }
        if (!self)
            co_return;
        // The accounts are those of the moment the switch moved, whatever a load brought since.
        if (!confirms(*answer, preferences)) {
            self->m_connection = previous;
            // Thrown outside the inner try, so the old state has to be restored just above; the
            // outer handler then turns it into an error text like a failed request.
            throw CalendarPreferenceSaveError();
        }
        // The stored answer is kept, not the values sent, so an event-title value that was not
        // sent still shows as the service has it.
        self->m_connection = CalendarConnections{previous.accounts, *answer};
        NotificationHub::instance().post(Notifications::calendarConnectionChanged);
    } catch (const std::exception &error) {
        if (!isCancellation(error))
            failure = errorText(error);
    }
    if (self)
        self->endAction(failure);
}

// Builds the whole panel state from the members each time, so no earlier value can survive in it.
// Before the first successful load the three switches keep the state's defaults; afterwards an
// absent event-title value reads as off. It emits stateChanged even if nothing differs.
void CalendarConnectionView::render()
{
    CalendarConnectionPanelState state;
    state.connection = m_connection;
    state.isLoading = m_loading;
    state.isBusy = m_busy;
    state.error = m_error;
    state.notificationAlertsDisabled = m_notificationAlertsDisabled;
    if (m_connection) {
        state.remindersEnabled = m_connection->preferences.remindersEnabled;
        state.speakerNamesEnabled = m_connection->preferences.speakerNamesEnabled;
        state.eventTitleEnabled = m_connection->preferences.eventTitleEnabled.value_or(false);
    }
    state.isWaitingForBrowser = m_flow->isWaitingForBrowser();
    m_panel->setState(state);
    Q_EMIT stateChanged();
}

} // namespace quendel
