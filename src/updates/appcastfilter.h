#pragma once

#include "platform/updates/appcastitem.h"
#include "updates/installedversion.h"
#include "updates/pendingupdateversion.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <optional>

namespace quendel {

/// What a re-read of the feed is judged against.
struct AppcastCriteria {
    /// The release to exceed (the pending update's versions).
    PendingUpdateVersion toExceed;
    /// The running program's build version.
    QString installedBuild;
    /// The running system's version, "major.minor.patch".
    QString systemVersion;
    QDateTime now;
    /// Lets enclosures point at plain http on a loopback host (tests); otherwise only https counts.
    bool allowLoopbackHttp = false;
};

/// The newest acceptable release in `feed` that is newer than `criteria.toExceed`, or none.
/// An item is dropped at the first rule it breaks: an enclosure with a secure address; a
/// non-empty version; newer than the release to exceed; no channel and not informational; for
/// Linux and a whole application; within its system version limits; updatable from the installed
/// build; and, when phased, published at least six intervals ago. Of the rest the newest wins,
/// the earlier one on a tie. Throws `UpdateError` (FeedUnreadable) for a feed that is not XML.
std::optional<PendingUpdateVersion> parseAppcastItems(const QByteArray &feed, const AppcastCriteria &criteria);

/// The item of a fetched feed that the updater should offer: the newest of the items newer than
/// the installed version (the earlier on a tie), or `AppcastItem::empty()` when none is newer.
/// None, leaving the choice to the updater, when either installed version is unknown. Logs the
/// items it ignored.
std::optional<AppcastItem> bestValidUpdate(const QList<AppcastItem> &items, const InstalledVersion &installed);

} // namespace quendel
