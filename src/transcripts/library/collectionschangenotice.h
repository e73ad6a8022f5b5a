#pragma once

#include <QObject>
#include <QVariantMap>

namespace quendel {

/// The key of "quendel.collectionsDidChange"'s payload that names the object that posted it.
inline constexpr const char *collectionsChangeSenderKey = "sender";

/// Posts "quendel.collectionsDidChange" on the notification hub, naming `sender` (null for none),
/// delivered from the event loop after the caller returned.
void postCollectionsDidChange(QObject *sender);

/// The object that posted a "quendel.collectionsDidChange" with `userInfo` (null when none was named).
QObject *collectionsChangeSender(const QVariantMap &userInfo);

} // namespace quendel
