#pragma once

#include "api/endpoints/calendarrecords.h"

#include <QList>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QAction;
class QLabel;
class QScrollArea;
class QToolButton;

namespace quendel {

class CalendarPanelSection;

/// The three calendar preferences, as the panel's switches name them.
enum class CalendarPreference { Reminders, EventTitle, SpeakerNames };

/// Everything the connection panel shows; its owner fills it from its own state.
struct CalendarConnectionPanelState {
    /// The accounts as last loaded; none until a load has succeeded.
    std::optional<CalendarConnections> connection;
    bool isLoading = false;
    /// A connect, disconnect or preference save is under way.
    bool isBusy = false;
    std::optional<QString> error;
    /// No notification service runs, so meeting alerts cannot show.
    bool notificationAlertsDisabled = false;
    bool remindersEnabled = false;
    bool speakerNamesEnabled = false;
    bool eventTitleEnabled = false;
    /// A connect waits for the browser to hand control back.
    bool isWaitingForBrowser = false;
};

/// The calendar connection screen: the connected Google accounts with the health of their access,
/// connect, reconnect and disconnect, and the three calendar preferences as switches. It only
/// shows its state and reports the user's commands; its owner decides and answers with a new
/// state. Standalone (a sheet) it has a title bar with a close button (Escape) and a footer with
/// "Done" (Return); embedded (the settings window) it has neither.
class CalendarConnectionPanel : public QWidget {
    Q_OBJECT
public:
    /// One account row, as shown.
    struct AccountRow {
        QWidget *row = nullptr;
        CalendarAccount account;
        QLabel *name = nullptr;
        QLabel *health = nullptr;
        /// Only when the account needs reconnecting.
        QAbstractButton *reconnect = nullptr;
        QToolButton *menuButton = nullptr;
        QAction *disconnect = nullptr;
        /// The separator under the row.
        QWidget *separator = nullptr;
    };

    explicit CalendarConnectionPanel(bool isEmbedded, QWidget *parent = nullptr);

    bool isEmbedded() const { return m_embedded; }
    const CalendarConnectionPanelState &state() const { return m_state; }
    /// Shows `state`, updating the controls in place (account rows are made anew only when the
    /// accounts themselves change).
    void setState(const CalendarConnectionPanelState &state);

    /// The page colour behind the panel for the theme's current appearance.
    QColor backgroundColor() const;
    /// The text an account is shown by: its e-mail, else its display name, else "Google Calendar".
    static QString accountName(const CalendarAccount &account);

    // The controls, for the owner's tests and screenshots. Those of the title bar and the footer
    // are null when embedded.
    QWidget *titleBar() const { return m_titleBar; }
    QAbstractButton *closeButton() const { return m_closeButton; }
    QWidget *footer() const { return m_footer; }
    QAbstractButton *doneButton() const { return m_doneButton; }
    QLabel *busyLabel() const { return m_busyLabel; }
    QWidget *errorCard() const { return m_errorCard; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QAbstractButton *reloadButton() const { return m_reloadButton; }
    QLabel *emptyLabel() const { return m_emptyLabel; }
    QWidget *loadingRow() const { return m_loadingRow; }
    QAbstractButton *connectButton() const { return m_connectButton; }
    QWidget *browserWaitRow() const { return m_browserWaitRow; }
    QAbstractButton *browserWaitCancelButton() const { return m_browserWaitCancel; }
    const QList<AccountRow> &accountRows() const { return m_rows; }
    CalendarPanelSection *preferencesSection() const { return m_preferencesSection; }
    QWidget *alertsWarning() const { return m_alertsWarning; }
    QAbstractButton *preferenceSwitch(CalendarPreference preference) const;
    QScrollArea *scrollArea() const { return m_scrollArea; }

Q_SIGNALS:
    void connectRequested();
    void disconnectRequested(const quendel::CalendarAccount &account);
    void reloadRequested();
    void closeRequested();
    void browserWaitCancelRequested();
    /// A switch was flipped to `isOn`; it shows the owner's answer once the state comes back.
    void preferenceWritten(quendel::CalendarPreference preference, bool isOn);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *makeTitleBar();
    QWidget *makeErrorCard();
    QWidget *makeAccountsCard();
    QWidget *makePreferencesCard();
    QWidget *makeFooter();
    QWidget *makePreferenceRow(CalendarPreference preference, const QString &title, const QString &help);
    AccountRow makeAccountRow(const CalendarAccount &account);
    void showAccounts(const QList<CalendarAccount> &accounts);
    void revealError();

    bool m_embedded;
    CalendarConnectionPanelState m_state;
    QWidget *m_titleBar = nullptr;
    QAbstractButton *m_closeButton = nullptr;
    QWidget *m_footer = nullptr;
    QWidget *m_footerProgress = nullptr;
    QLabel *m_busyLabel = nullptr;
    QAbstractButton *m_doneButton = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_errorCard = nullptr;
    QLabel *m_errorLabel = nullptr;
    QAbstractButton *m_reloadButton = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QWidget *m_loadingRow = nullptr;
    QWidget *m_rowsBox = nullptr;
    QAbstractButton *m_connectButton = nullptr;
    QWidget *m_browserWaitRow = nullptr;
    QAbstractButton *m_browserWaitCancel = nullptr;
    QList<AccountRow> m_rows;
    QWidget *m_preferencesBlock = nullptr;
    CalendarPanelSection *m_preferencesSection = nullptr;
    QWidget *m_alertsWarning = nullptr;
    QList<QWidget *> m_preferenceRows;
    QAbstractButton *m_switches[3] = {};
};

} // namespace quendel
