#pragma once

#include <QString>

namespace quendel {

/// Severity of a log line, in increasing order.
enum class AppLogLevel { Debug, Info, Warning, Error };

/// The level's word as a line shows it: DEBUG, INFO, WARNING or ERROR.
QString logLevelWord(AppLogLevel level);

/// Writes one line ("<ISO 8601 UTC stamp> [LEVEL] [category] message") to the log file and to the
/// system log. Main thread; never blocks on the disk and never fails. Called from another thread it
/// behaves like `logAsync`.
void log(const QString &message, AppLogLevel level, const QString &category);

/// The form of `log` for code off the main thread: the line is logged on the main thread, after
/// every line the main thread logged before this call's hop arrived.
void logAsync(const QString &message, AppLogLevel level, const QString &category);

/// The log file: "QuendelLogs/quendel.log" in the application data folder (the temporary folder
/// when there is none), fixed on first use.
QString logFilePath();

bool isLoggingEnabled();
void setLoggingEnabled(bool enabled);

/// Queues the creation of the log folder and an empty log file; the application start-up calls it once.
void prepareLogFile();

/// Blocks until every line handed to the log file so far has been written. For shutdown and tests.
void flushLogFile();

} // namespace quendel
