#pragma once

#include <QFrame>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace quendel {

class AccountPopoverActionRow;
class AccountViewModel;

/// What the account popover's rows do; the main window supplies them.
struct AccountPopoverActions {
    std::function<void()> openSettings;
    /// The web application's address for the selected workspace; none when it cannot be built.
    std::function<std::optional<QUrl>()> dashboardURL;
    std::function<void()> checkForUpdates;
    std::function<void()> signOut;
};

/// The small menu of the account button: the user's name, Settings…, Go to dashboard, Check for
/// updates…, the plan and period end, the remaining usage, and Sign out. It shows what the
/// account model publishes, live, and never loads anything itself. Each row closes the popover
/// first and then acts, except the dashboard, which opens the browser first.
class AccountPopover : public QFrame {
    Q_OBJECT
public:
    static constexpr int width = 240;

    AccountPopover(AccountViewModel &model, AccountPopoverActions actions, QWidget *parent = nullptr);

    /// Disables "Check for updates…" while a recording blocks update checks.
    void setUpdateCheckBlocked(bool blocked);

    static QString planValueText(const AccountViewModel &model);
    static QString periodEndValueText(const AccountViewModel &model);
    /// "<limit − used, never below 0> of <limit>".
    static QString remainingText(qint64 used, qint64 limit);

    QLabel *header() const { return m_header; }
    QLabel *planValue() const { return m_planValue; }
    QLabel *periodEndValue() const { return m_periodEndValue; }
    QLabel *accountError() const { return m_accountError; }
    QLabel *usageMessage() const { return m_usageMessage; }
    QLabel *remainingValue() const { return m_remainingValue; }
    QLabel *aiRemainingValue() const { return m_aiRemainingValue; }
    AccountPopoverActionRow *settingsRow() const { return m_settingsRow; }
    AccountPopoverActionRow *dashboardRow() const { return m_dashboardRow; }
    AccountPopoverActionRow *updatesRow() const { return m_updatesRow; }
    AccountPopoverActionRow *signOutRow() const { return m_signOutRow; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    QLabel *addDetailRow(QVBoxLayout *section, const QString &label);
    AccountPopoverActionRow *addRow(const QString &title, const QString &symbol, bool destructive,
                                    std::function<void()> action);

    QPointer<AccountViewModel> m_model;
    /// The model changed while the popover was hidden.
    bool m_refreshWanted = false;
    AccountPopoverActions m_actions;
    QLabel *m_header = nullptr;
    QLabel *m_planValue = nullptr;
    QLabel *m_periodEndValue = nullptr;
    QLabel *m_accountError = nullptr;
    QLabel *m_usageMessage = nullptr;
    QWidget *m_usageRows = nullptr;
    QLabel *m_remainingValue = nullptr;
    QLabel *m_aiRemainingValue = nullptr;
    AccountPopoverActionRow *m_settingsRow = nullptr;
    AccountPopoverActionRow *m_dashboardRow = nullptr;
    AccountPopoverActionRow *m_updatesRow = nullptr;
    AccountPopoverActionRow *m_signOutRow = nullptr;
};

} // namespace quendel
