#include "platform/crashreporting/crashsignalhandler.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <unistd.h>

namespace quendel {

namespace {

constexpr std::array<int, 5> fatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t maxHeaderLength = 4096;
constexpr size_t alternateStackSize = 64 * 1024;

struct HandlerState {
    std::atomic<int> reportFd{-1};
    std::array<char, maxHeaderLength> header{};
    size_t headerLength = 0;
    std::array<struct sigaction, fatalSignals.size()> previous{};
    std::array<char, alternateStackSize> alternateStack{};
    std::atomic<bool> installed{false};
};

HandlerState &state()
{
    static HandlerState instance;
    return instance;
}

void writeAll(int fd, const char *data, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written <= 0)
            return;
        data += written;
        length -= static_cast<size_t>(written);
    }
}

void writeText(int fd, const char *text)
{
    writeAll(fd, text, std::strlen(text));
}

// snprintf is not async-signal-safe; this is.
void writeNumber(int fd, long long value)
{
    char digits[24];
    size_t position = sizeof digits;
    const bool negative = value < 0;
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                                            : static_cast<unsigned long long>(value);
    do {
        digits[--position] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (negative)
        digits[--position] = '-';
    writeAll(fd, digits + position, sizeof digits - position);
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "unknown";
    }
}

void handleFatalSignal(int signal, siginfo_t *, void *)
{
    HandlerState &handler = state();
    // Only the first fatal signal writes; a crash inside the handler must not write twice.
    const int fd = handler.reportFd.exchange(-1);
    if (fd >= 0) {
        writeAll(fd, handler.header.data(), handler.headerLength);
        writeText(fd, "signal: ");
        writeText(fd, signalName(signal));
        writeText(fd, " (");
        writeNumber(fd, signal);
        writeText(fd, ")\ntime: ");
        writeNumber(fd, static_cast<long long>(std::time(nullptr)));
        writeText(fd, "\nbacktrace:\n");
        void *frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::fsync(fd);
        ::close(fd);
    }
    // SA_RESETHAND put the default action back: re-raising ends the process as the signal would
    // have, so the exit status and any core dump stay as they were.
    ::raise(signal);
}

} // namespace

bool CrashSignalHandler::install(int reportFd, const QByteArray &header)
{
    HandlerState &handler = state();
    if (handler.installed.load() || reportFd < 0)
        return false;
    handler.headerLength = std::min(static_cast<size_t>(header.size()), maxHeaderLength);
    std::memcpy(handler.header.data(), header.constData(), handler.headerLength);
    // backtrace() loads its unwinder on first use, which allocates: do that now, not in the handler.
    void *warmUp[1];
    ::backtrace(warmUp, 1);

    stack_t alternate{};
    alternate.ss_sp = handler.alternateStack.data();
    alternate.ss_size = handler.alternateStack.size();
    ::sigaltstack(&alternate, nullptr);

    struct sigaction action{};
    action.sa_sigaction = handleFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < fatalSignals.size(); ++i)
        ::sigaction(fatalSignals[i], &action, &handler.previous[i]);
    handler.reportFd.store(reportFd);
    handler.installed.store(true);
    return true;
}

void CrashSignalHandler::uninstall()
{
    HandlerState &handler = state();
    if (!handler.installed.exchange(false))
        return;
    for (size_t i = 0; i < fatalSignals.size(); ++i)
        ::sigaction(fatalSignals[i], &handler.previous[i], nullptr);
    const int fd = handler.reportFd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

bool CrashSignalHandler::isInstalled()
{
    return state().installed.load();
}

} // namespace quendel
