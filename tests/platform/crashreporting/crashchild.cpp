// Starts the crash reporter with the report folder given as its argument, then crashes.
#include "platform/crashreporting/crashreporter.h"

#include <QCoreApplication>
#include <csignal>

namespace {

// A real invalid write, kept out of the undefined-behaviour checks so that a sanitized build faults
// here as any other build does instead of stopping at the check.
[[gnu::no_sanitize("undefined")]] void writeToNowhere()
{
    volatile int *nowhere = nullptr;
    *nowhere = 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 3)
        return 2;
    quendel::CrashReporterOptions options;
    options.reportFolder = QString::fromLocal8Bit(argv[1]);
    options.releaseName = quendel::CrashReporter::releaseName(QStringLiteral("2.1.0"), QStringLiteral("57"));
    quendel::CrashReporter reporter;
    if (!reporter.start(options))
        return 3;
    if (qstrcmp(argv[2], "segv") == 0) {
        writeToNowhere();
    } else if (qstrcmp(argv[2], "abort") == 0) {
        std::abort();
    }
    return 0;
}
