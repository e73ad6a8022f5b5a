#pragma once

#include <QByteArray>

namespace quendel {

/// Writes a report when the process dies of a fatal signal. Everything the handler needs is
/// prepared in `install`: the report file is already open and its header already formatted, so
/// the handler itself only calls async-signal-safe functions, then lets the signal end the process
/// as it would have.
class CrashSignalHandler {
public:
    /// Takes over SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT; `reportFd` stays owned by the
    /// handler until `uninstall`. Only one handler can be installed at a time.
    static bool install(int reportFd, const QByteArray &header);
    /// Restores the earlier handlers and closes the report file.
    static void uninstall();
    static bool isInstalled();
};

} // namespace quendel
