#pragma once

#include <QByteArray>
#include <QString>

namespace quendel {

/// Past this size the log file is rotated: "quendel.log" becomes "quendel.log.1", the earlier
/// ".1" becomes ".2", and so on; the oldest beyond `keptLogFileCount` is deleted.
constexpr qint64 logFileSizeLimit = 5 * 1024 * 1024;
constexpr int keptLogFileCount = 3;

/// Appends `bytes` to the log file at `path`, owner-only, rotating it first when they would take it
/// past `sizeLimit`. A missing file is created; a missing folder drops the bytes. Log worker only.
void appendToLogFile(const QString &path, const QByteArray &bytes, qint64 sizeLimit = logFileSizeLimit);

} // namespace quendel
