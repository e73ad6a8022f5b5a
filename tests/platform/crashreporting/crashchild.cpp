// Starts the crash reporter with the report folder given as its argument, then crashes.
#include "platform/crashreporting/crashreporter.h"

#include <QCoreApplication>
#include <csignal>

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
        volatile int *nowhere = nullptr;
        *nowhere = 1;
    } else if (qstrcmp(argv[2], "abort") == 0) {
        std::abort();
    }
    return 0;
}
