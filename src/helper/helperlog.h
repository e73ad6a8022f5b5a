#pragma once

#include <QByteArray>
#include <QString>

namespace quendel {

/// Severity of a helper log line, in increasing order.
enum class HelperLogLevel { Debug, Info, Warning, Error };

/// Writes "<ISO 8601 UTC stamp> [LEVEL] [category] message\n" to the helper's own log file and to
/// the system log (identifier "io.tarnelo.quendel.helper"). Any thread; never fails; every line
/// reaches the file whole.
void helperLog(const QString &message, HelperLogLevel level, const QString &category);

/// "QuendelLogs/quendel-helper.log" in the user's data folder (the temporary folder when there is
/// none); resolved once, which also creates its folder.
QString helperLogFilePath();

/// Creates the log file empty (mode 0600, whatever the umask) when it is missing.
void createHelperLogFile();

/// Appends `line` to the log file, creating the file when it is missing.
void appendHelperLogLine(const QByteArray &line);

} // namespace quendel
