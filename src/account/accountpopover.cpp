#include "account/accountpopover.h"

#include "account/accountpopoveractionrow.h"
#include "account/accountviewmodel.h"
#include "billing/billingformat.h"
#include "account/viewhelpers.h"
#include "ui/design/textcolor.h"
#include "core/localizedtext.h"
#include "ui/design/theme.h"
#include "ui/design/workspaceseparator.h"
#include "ui/design/plaintext.h"

#include <QAccessibleWidget>
#include <QDateTime>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>
#include <limits>

namespace quendel {

namespace {

/// A popup window is no child of the application's accessible tree: the account menu is a menu of its
/// own name, announced when it opens and closes, as the desktop's menus are.
QAccessibleInterface *accountMenuAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("quendel::AccountPopover") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::PopupMenu);
    return nullptr;
}

void announce(QWidget *menu, QAccessible::Event change)
{
    QAccessibleEvent event(menu, change);
    QAccessible::updateAccessibility(&event);
}

constexpr qreal captionSize = 11;
/// The desktop's primary label colour: white in the dark appearance, black in the light one.
constexpr DynamicColor systemLabelColor{0xFFFFFF, 0x000000};

QString loadingOrUnavailable(const AccountViewModel &model)
{
    return model.isLoading() ? localizedText(QStringLiteral("common.loading"), QStringLiteral("Loading..."))
                             : localizedText(QStringLiteral("common.unavailable"), QStringLiteral("Unavailable"));
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = plainLabel(text, parent);
    label->setFont(Theme::uiFont(captionSize, QFont::DemiBold));
    return label;
}

} // namespace

AccountPopover::AccountPopover(AccountViewModel &model, AccountPopoverActions actions, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_model(&model)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("account-popover"));
    static const bool accessible = [] {
        QAccessible::installFactory(accountMenuAccessible);
        return true;
    }();
    Q_UNUSED(accessible)
    setAccessibleName(localizedText(QStringLiteral("settings.tab.account"), QStringLiteral("Account")));
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(width);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(12);

    m_header = plainLabel({}, this);
    m_header->setWordWrap(true);
    m_header->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_header->setFont(Theme::uiFont(13, QFont::DemiBold));
    layout->addWidget(m_header);
    layout->addWidget(new WorkspaceSeparator(this));

    const auto closeThen = [this](std::function<void()> action) {
        return [this, action] {
            hide();
            if (action)
                action();
        };
    };
    m_settingsRow = addRow(localizedText(QStringLiteral("settings.title_ellipsis"), QStringLiteral("Settings…")),
                           QStringLiteral("gearshape"), false, closeThen(m_actions.openSettings));
    m_dashboardRow = addRow(localizedText(QStringLiteral("account.go_to_dashboard"), QStringLiteral("Go to dashboard")),
                            QStringLiteral("arrow.up.right.square"), false, [this] {
                                // The browser opens first, then the popover closes.
                                const std::optional<QUrl> address =
                                    m_actions.dashboardURL ? m_actions.dashboardURL() : std::nullopt;
                                if (address)
                                    QDesktopServices::openUrl(*address);
                                hide();
                            });
    m_updatesRow = addRow(localizedText(QStringLiteral("updater.check_for_updates"), QStringLiteral("Check for updates…")),
                          QStringLiteral("arrow.clockwise"), false, closeThen(m_actions.checkForUpdates));
    layout->addWidget(new WorkspaceSeparator(this));

    auto *plan = new QVBoxLayout;
    plan->setSpacing(6);
    plan->addWidget(caption(localizedText(QStringLiteral("settings.tab.account"), QStringLiteral("Account")), this));
    m_planValue = addDetailRow(plan, localizedText(QStringLiteral("settings.billing.plan"), QStringLiteral("Plan")));
    m_periodEndValue =
        addDetailRow(plan, localizedText(QStringLiteral("settings.billing.period_end"), QStringLiteral("Period end")));
    m_accountError = plainLabel({}, this);
    m_accountError->setWordWrap(true);
    m_accountError->setFont(Theme::uiFont(captionSize));
    setTextColor(m_accountError, QColor(0xFF, 0x3B, 0x30, int(0.85 * 255)));
    plan->addWidget(m_accountError);
    layout->addLayout(plan);
    layout->addWidget(new WorkspaceSeparator(this));

    auto *usage = new QVBoxLayout;
    usage->setSpacing(6);
    QLabel *usageCaption = caption(localizedText(QStringLiteral("settings.section.usage"), QStringLiteral("Usage")), this);
    setTextColor(usageCaption, systemLabelColor, 0.85);
    usage->addWidget(usageCaption);
    m_usageMessage = plainLabel({}, this);
    m_usageMessage->setFont(Theme::uiFont(captionSize));
    setTextColor(m_usageMessage, palette::workspaceSecondaryTextColor);
    usage->addWidget(m_usageMessage);
    m_usageRows = new QWidget(this);
    auto *rows = new QVBoxLayout(m_usageRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    m_remainingValue = addDetailRow(rows, localizedText(QStringLiteral("account.usage.remaining"), QStringLiteral("Remaining")));
    m_aiRemainingValue =
        addDetailRow(rows, localizedText(QStringLiteral("account.usage.ai_remaining"), QStringLiteral("AI remaining")));
    usage->addWidget(m_usageRows);
    layout->addLayout(usage);
    layout->addWidget(new WorkspaceSeparator(this));

    m_signOutRow = addRow(localizedText(QStringLiteral("auth.sign_out"), QStringLiteral("Sign out")),
                          QStringLiteral("rectangle.portrait.and.arrow.right"), true, closeThen(m_actions.signOut));
    m_settingsRow->setObjectName(QStringLiteral("accountSettingsRow"));
    m_dashboardRow->setObjectName(QStringLiteral("accountDashboardRow"));
    m_updatesRow->setObjectName(QStringLiteral("accountUpdatesRow"));
    m_signOutRow->setObjectName(QStringLiteral("accountSignOutRow"));

    for (const auto signal : {&AccountViewModel::userChanged, &AccountViewModel::subscriptionChanged,
                              &AccountViewModel::usageChanged, &AccountViewModel::isLoadingChanged,
                              &AccountViewModel::errorMessageChanged, &AccountViewModel::usageErrorMessageChanged})
        connect(&model, signal, this, &AccountPopover::refresh);
    refresh();
}

AccountPopoverActionRow *AccountPopover::addRow(const QString &title, const QString &symbol, bool destructive,
                                                std::function<void()> action)
{
    auto *row = new AccountPopoverActionRow(title, symbol, destructive, this);
    connect(row, &QAbstractButton::clicked, this, std::move(action));
    layout()->addWidget(row);
    return row;
}

QLabel *AccountPopover::addDetailRow(QVBoxLayout *section, const QString &label)
{
    auto *row = new QHBoxLayout;
    auto *name = plainLabel(label, this);
    name->setFont(Theme::uiFont(captionSize));
    setTextColor(name, palette::workspaceSecondaryTextColor);
    auto *value = plainLabel({}, this);
    value->setFont(Theme::uiFont(captionSize));
    row->addWidget(name);
    row->addStretch(1);
    row->addWidget(value);
    section->addLayout(row);
    return value;
}

void AccountPopover::setUpdateCheckBlocked(bool blocked)
{
    m_updatesRow->setEnabled(!blocked);
}

void AccountPopover::showEvent(QShowEvent *event)
{
    if (std::exchange(m_refreshWanted, false))
        refresh();
    QFrame::showEvent(event);
    announce(this, QAccessible::PopupMenuStart);
}

void AccountPopover::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    announce(this, QAccessible::PopupMenuEnd);
}

void AccountPopover::refresh()
{
    if (!m_model)
        return;
    // Hidden, the texts wait for the next showing: the plan's dates are formatted with the locale's
    // calendar data, which the window's start-up has no use for.
    if (!isVisible()) {
        m_refreshWanted = true;
        return;
    }
    const AccountViewModel &model = *m_model;
    m_header->setText(model.user() ? model.user()->displayName()
                                   : localizedText(QStringLiteral("settings.tab.account"), QStringLiteral("Account")));
    m_planValue->setText(planValueText(model));
    m_periodEndValue->setText(periodEndValueText(model));
    m_accountError->setText(model.errorMessageText());
    m_accountError->setVisible(model.errorMessage().has_value());
    if (const std::optional<Usage> &usage = model.usage()) {
        m_usageMessage->hide();
        m_usageRows->show();
        m_remainingValue->setText(remainingText(usage->used, usage->limit));
        m_aiRemainingValue->setText(remainingText(usage->aiUsed, usage->aiLimit));
    } else {
        m_usageRows->hide();
        m_usageMessage->show();
        m_usageMessage->setText(
            model.isLoading() ? localizedText(QStringLiteral("account.usage.loading"), QStringLiteral("Loading usage..."))
                              : model.usageErrorMessage().value_or(
                                    localizedText(QStringLiteral("account.usage.unavailable"), QStringLiteral("Usage unavailable"))));
    }
    adjustSize();
}

QString AccountPopover::planValueText(const AccountViewModel &model)
{
    // The plan's name as the Billing pane shows it ("pro" → "Pro").
    if (model.subscription() && !model.subscription()->plan.isEmpty())
        return billingformat::capitalizedWords(model.subscription()->plan);
    return loadingOrUnavailable(model);
}

QString AccountPopover::periodEndValueText(const AccountViewModel &model)
{
    if (model.subscription() && model.subscription()->periodEnd)
        return billingformat::abbreviatedDate(*model.subscription()->periodEnd);
    return loadingOrUnavailable(model);
}

QString AccountPopover::remainingText(qint64 used, qint64 limit)
{
    qint64 remaining = 0;
    if (__builtin_sub_overflow(limit, used, &remaining))
        remaining = used < 0 ? std::numeric_limits<qint64>::max() : 0;
    remaining = std::max<qint64>(0, remaining);
    return localizedText(QStringLiteral("account.usage.of_total"), QStringLiteral("%d of %d"),
                         {QLocale().toString(remaining), QLocale().toString(limit)});
}

} // namespace quendel
