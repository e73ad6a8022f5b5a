/*
 * Builds the plan and usage sections from the "subscription" and "usage" values of the input, and
 * a link to the web application's billing settings. The link section is added last, and only when
 * the service permits billing management and manageBillingURL can make an address. Nothing here
 * sends a request: the one button opens a link.
 */
#include "workspaceadmin/billingpage.h"

#include "core/localizedtext.h"
#include "workspaceadmin/admindatetext.h"

#include <QLocale>
#include <QUrlQuery>
#include <cmath>

namespace quendel::billingpage {

// The kind is checked first so that a missing or non-numeric value shows a dash and is not
// mistaken for zero usage. For example, 90 seconds gives 1.5 minutes and 3600 seconds gives "60".
QString formatUsageMinutes(const WorkspaceAdminJSON &seconds)
{
    if (seconds.kind() != WorkspaceAdminJSON::Kind::Number)
        return QStringLiteral("\u2014");
    const QLocale locale;
    double minutes = seconds.wireText().toDouble() / 60.0;
    // Half of the last digit shown: smaller amounts round to zero anyway. Setting them to 0 keeps
    // a small negative value, such as -2 seconds or about -0.03 minutes, from printing as "-0.0".
    if (std::abs(minutes) < 0.05)
        minutes = 0;
    QString text = locale.toString(minutes, 'f', 1);
    // Built from the locale's own decimal point and zero digit, because a fixed ".0" would not
    // match "60,0" or other digits. A text such as "60.5" does not end in it and stays whole.
    const QString fraction = locale.decimalPoint() + locale.zeroDigit();
    if (text.endsWith(fraction))
        text.chop(fraction.size());
    return text;
}

std::optional<QUrl> manageBillingURL(const QUrl &webHost, const QString &workspaceID)
{
    if (webHost.host().isEmpty() || workspaceID.isEmpty())
        return std::nullopt;
    // The web application's configured address (https in service) keeps its scheme and port, so a
    // local web application is reached too.
    QUrl address;
    address.setScheme(webHost.scheme().isEmpty() ? QStringLiteral("https") : webHost.scheme());
    address.setHost(webHost.host());
    // QUrl gives -1 when the address names no port, and setting -1 leaves the new address without
    // one too.
    address.setPort(webHost.port());
    address.setPath(QStringLiteral("/settings"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("workspace_uuid"), workspaceID);
    address.setQuery(query);
    address.setFragment(QStringLiteral("billing"));
    if (!address.isValid())
        return std::nullopt;
    return address;
}

WorkspaceAdminPageContent build(const WorkspaceAdminPageInput &input, const QUrl &webHost)
{
    const WorkspaceAdminJSON subscription = input.value(QStringLiteral("subscription"));
    // Captures `subscription` by reference, so it must not outlive this function.
    const auto text = [&subscription](const char *key) { return subscription.lookup(QLatin1String(key)).displayText(); };

    WorkspaceAdminPageSection plan;
    plan.header = localizedEnglishText("Plan");
    plan.rows = {labelledRow(localizedEnglishText("Plan"), text("plan")),
                 labelledRow(localizedEnglishText("Status"), capitalizedWords(text("status"))),
                 labelledRow(localizedEnglishText("Billed seats"), text("seat_quantity")),
                 labelledRow(localizedEnglishText("Required seats"), text("required_seat_quantity"))};
    const WorkspaceAdminJSON periodEnd = subscription.lookup(QStringLiteral("period_end"));
    // A missing, non-numeric, zero or negative period end adds no row, so no date is made up for
    // it.
    if (periodEnd.kind() == WorkspaceAdminJSON::Kind::Number && periodEnd.wireText().toDouble() > 0)
        plan.rows.append(labelledRow(localizedEnglishText("Period end"), adminDateText(periodEnd.wireText().toDouble(), false)));
    if (subscription.lookup(QStringLiteral("seat_sync_required")).isTrue())
        plan.notes.append(localizedEnglishText(
            "Seat changes are being synchronized. Processing will resume when billing is up to date."));

    const WorkspaceAdminJSON usage = input.value(QStringLiteral("usage"));
    const WorkspaceAdminJSON voice = usage.lookup(QStringLiteral("voice"));
    const WorkspaceAdminJSON ai = usage.lookup(QStringLiteral("ai"));
    WorkspaceAdminPageSection usageSection;
    usageSection.header = localizedEnglishText("Usage");
    usageSection.rows = {
        labelledRow(localizedEnglishText("Voice minutes used"), formatUsageMinutes(voice.lookup(QStringLiteral("used_seconds")))),
        labelledRow(localizedEnglishText("Voice minutes available"), formatUsageMinutes(voice.lookup(QStringLiteral("limit_seconds")))),
        labelledRow(localizedEnglishText("AI actions used"), ai.lookup(QStringLiteral("used")).displayText()),
        labelledRow(localizedEnglishText("AI action allowance"), ai.lookup(QStringLiteral("limit")).displayText())};
    usageSection.notes.append(localizedEnglishText("Subscriptions and usage are independent for each workspace."));

    WorkspaceAdminPageContent content{plan, usageSection};
    const std::optional<QUrl> billing = manageBillingURL(webHost, input.workspaceID);
    // Both conditions are needed: the flag grants permission, and `billing` is empty when the host
    // or the workspace id is, so it may be dereferenced only inside this branch.
    if (subscription.lookup(QStringLiteral("can_manage_billing")).isTrue() && billing) {
        WorkspaceAdminPageSection link;
        WorkspaceAdminPageButton manage;
        manage.title = localizedEnglishText("Manage Billing");
        manage.kind = WorkspaceAdminPageButton::Kind::OpenLink;
        manage.link = *billing;
        manage.symbol = QStringLiteral("arrow.up.right");
        link.buttons.append(manage);
        content.append(link);
    }
    return content;
}

} // namespace quendel::billingpage
