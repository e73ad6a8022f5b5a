/*
 * Picks the newest usable item of an appcast, in two ways. `parseAppcastItems` reads a raw feed
 * and holds each item against the full `AppcastCriteria`, while `bestValidUpdate` takes items
 * already read and asks only that they be newer than the installed version. Both keep a running
 * best that is replaced only when it is older than the next item, so of two items where neither is
 * older the earlier one stays.
 */
#include "updates/appcastfilter.h"

#include "core/applog.h"
#include "platform/updates/appcastreader.h"
#include "platform/updates/updatetransfer.h"
#include "platform/updates/versioncomparison.h"
#include "updates/versionorder.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace quendel {

namespace {

const QString category = QStringLiteral("updater");

bool isOlder(const AppcastItem &first, const AppcastItem &second)
{
    return isOlderVersion(first.displayVersion(), first.version(), second.displayVersion(), second.version());
}

// The whole text as a C-locale floating-point number, nothing before or after it.
std::optional<double> readSeconds(const QString &text)
{
    // Characters outside Latin-1 turn into "?", which the parser then refuses. "3600" is read as
    // 3600, but "3600s", "+3600" and " 3600" all give nothing.
    const QByteArray bytes = text.toLatin1();
    double value = 0;
    const auto [end, error] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    if (error != std::errc() || end != bytes.constData() + bytes.size() || bytes.isEmpty())
        return std::nullopt;
    return value;
}

// "EEE, dd MMM yyyy HH:mm:ss Z" in English, e.g. "Tue, 10 Jun 2025 08:00:00 +0000".
std::optional<QDateTime> readPublicationDate(const QString &text)
{
    static const QRegularExpression format(QStringLiteral(
        "^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), (\\d{2}) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) (\\d{4}) "
        "(\\d{2}):(\\d{2}):(\\d{2}) (?:([+-])(\\d{2})(\\d{2})|GMT)$"));
    static const QStringList months{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                    QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                    QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                    QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    const auto match = format.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern admits only listed months, so the index is found; it counts from 0, so "Jun" at
    // 5 becomes month 6.
    const QDate date(match.captured(4).toInt(), int(months.indexOf(match.captured(3))) + 1, match.captured(2).toInt());
    const QTime time(match.captured(5).toInt(), match.captured(6).toInt(), match.captured(7).toInt());
    // The pattern checks only the digits' shape, so 31 Feb or 25:00:00 gets this far and is
    // refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    // The sign is empty for "GMT", which leaves the offset at 0. "-0530" gives 5 * 3600 + 30 * 60
    // = 19800, then -19800.
    if (!match.captured(8).isEmpty()) {
        offsetSeconds = match.captured(9).toInt() * 3600 + match.captured(10).toInt() * 60;
        if (match.captured(8) == QStringLiteral("-"))
            offsetSeconds = -offsetSeconds;
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds);
}

// An item without an interval is available at once. One whose interval is unreadable, NaN or
// negative, or whose date is missing or unreadable, is held back.
bool isPhasedInFor(const AppcastItem &item, const QDateTime &now)
{
    if (!item.phasedRolloutInterval)
        return true;
    const auto interval = readSeconds(*item.phasedRolloutInterval);
    if (!interval || std::isnan(*interval) || *interval < 0 || !item.publicationDate)
        return false;
    const auto published = readPublicationDate(*item.publicationDate);
    if (!published)
        return false;
    // With an interval of 3600 the item becomes available 21600 seconds after publication. A
    // future date gives a negative span, so it fails even with an interval of 0.
    return double(published->secsTo(now)) >= 6 * *interval;
}

// Every test must pass. Absent optional limits do not exclude an item, but a missing enclosure,
// address or version does.
bool isAcceptable(const AppcastItem &item, const AppcastCriteria &criteria)
{
    if (!item.hasEnclosure || !item.enclosureUrl)
        return false;
    // Strict mode keeps `QUrl` from repairing a malformed address before it is checked.
    if (!isAllowedUpdateAddress(QUrl(*item.enclosureUrl, QUrl::StrictMode), criteria.allowLoopbackHttp))
        return false;
    if (item.version().isEmpty())
        return false;
    if (!isOlderVersion(criteria.toExceed.display, criteria.toExceed.build, item.displayVersion(), item.version()))
        return false;
    // The mere presence of a channel or an informational marker rules the item out, whatever it
    // contains.
    if (item.hasChannel || item.hasInformationalUpdate)
        return false;
    if (item.enclosureOs && *item.enclosureOs != QStringLiteral("linux"))
        return false;
    if (item.enclosureInstallationType && *item.enclosureInstallationType != QStringLiteral("application"))
        return false;
    // Both system limits are inclusive: a system equal to the minimum or the maximum passes.
    if (item.minimumSystemVersion
        && compareVersions(criteria.systemVersion, item.minimumSystemVersion->trimmed()) == VersionOrder::Older)
        return false;
    if (item.maximumSystemVersion
        && compareVersions(criteria.systemVersion, item.maximumSystemVersion->trimmed()) == VersionOrder::Newer)
        return false;
    // This limit is compared with the installed build, not with the system version as the two
    // above.
    if (item.minimumAutoUpdateVersion
        && compareVersions(criteria.installedBuild, item.minimumAutoUpdateVersion->trimmed()) == VersionOrder::Older)
        return false;
    return isPhasedInFor(item, criteria.now);
}

} // namespace

// Gives nothing when no item is acceptable, which includes a feed that yields no items.
std::optional<PendingUpdateVersion> parseAppcastItems(const QByteArray &feed, const AppcastCriteria &criteria)
{
    std::optional<AppcastItem> best;
    for (const auto &item : readAppcast(feed)) {
        if (!isAcceptable(item, criteria))
            continue;
        if (!best || isOlder(*best, item))
            best = item;
    }
    if (!best)
        return std::nullopt;
    return PendingUpdateVersion{best->displayVersion(), best->version()};
}

// Has three outcomes: nothing when the installed display version or build is unknown,
// `AppcastItem::empty()` when no item is newer, and otherwise the newest item. Callers must tell
// the first two apart.
std::optional<AppcastItem> bestValidUpdate(const QList<AppcastItem> &items, const InstalledVersion &installed)
{
    if (!installed.display || !installed.build)
        return std::nullopt;
    const QString installedText = *installed.display + QStringLiteral(" (") + *installed.build + QStringLiteral(").");
    std::optional<AppcastItem> best;
    int ignored = 0;
    for (const auto &item : items) {
        // An item equal to the installed version is not newer either, so it is counted as ignored.
        if (!isOlderVersion(*installed.display, *installed.build, item.displayVersion(), item.version())) {
            ++ignored;
            continue;
        }
        if (!best || isOlder(*best, item))
            best = item;
    }
    if (!best) {
        log(QStringLiteral("Ignoring appcast because no item is newer than installed version ") + installedText,
            AppLogLevel::Warning, category);
        return AppcastItem::empty();
    }
    // Reached only when an update was found; the warning reports the items passed over on the way.
    if (ignored > 0)
        log(QStringLiteral("Ignored ") + QString::number(ignored)
                + QStringLiteral(" appcast item(s) not newer than installed version ") + installedText,
            AppLogLevel::Warning, category);
    return best;
}

} // namespace quendel
