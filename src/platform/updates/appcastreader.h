#pragma once

#include "platform/updates/appcastitem.h"

#include <QByteArray>
#include <QList>

namespace quendel {

/// Reads the items at "/rss/channel/item" of an update feed, in document order.
///
/// The reader never loads anything: a document type may declare entities, but an external entity
/// is neither fetched nor expanded (its references read as nothing), and internal entities expand
/// only within a small limit. Throws `UpdateError` (FeedUnreadable) when the bytes are not
/// well-formed XML.
QList<AppcastItem> readAppcast(const QByteArray &feed);

} // namespace quendel
