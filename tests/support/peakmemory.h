#pragma once

#include <QByteArray>
#include <QFile>

namespace quendel::test {

/// Starts counting the process's peak resident memory afresh (Linux keeps it until told).
inline void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

/// The process's peak resident memory since the last reset, in bytes (0 when it cannot be read).
inline qint64 peakMemoryBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

/// The most a test lets the peak grow by for work that stays within `plainBytes` in a plain build.
/// Under AddressSanitizer every allocation carries redzones, shadow memory and its allocation stack,
/// and freed memory stays resident in the quarantine (256 MiB unless ASAN_OPTIONS says otherwise)
/// before it is reused: twice the plain bound plus the quarantine, which still catches a read
/// without a limit.
inline qint64 peakMemoryBound(qint64 plainBytes)
{
#if defined(__SANITIZE_ADDRESS__)
    constexpr qint64 quarantineBytes = qint64(256) << 20;
    return 2 * plainBytes + quarantineBytes;
#else
    return plainBytes;
#endif
}

} // namespace quendel::test
