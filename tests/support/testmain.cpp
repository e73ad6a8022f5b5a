// The one test main: a QApplication on the offscreen platform, English texts and numbers, and
// settings, data and caches in a private folder so no test touches the user's files.

#include "core/appidentity.h"
#include "core/applog.h"

#include <QApplication>
#include <QDir>
#include <QHostAddress>
#include <QLocale>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

/// Lets the work a finished test abandoned end before the next test starts: replies and waits
/// whose owners went with the test resume on a later event-loop turn and unwind, instead of
/// running inside the next test or never.
class AbandonedWorkDrain : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        for (int turn = 0; turn < 4; ++turn) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Under scripts/test the folders stay below QUENDEL_TEST_ROOT, so a last check can read every
    // log the run wrote; elsewhere they go with the process.
    const QString root = qEnvironmentVariable("QUENDEL_TEST_ROOT");
    QTemporaryDir home(root.isEmpty() ? QDir::tempPath() + QStringLiteral("/quendel-test-XXXXXX")
                                      : root + QStringLiteral("/home-XXXXXX"));
    home.setAutoRemove(root.isEmpty());
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString path = home.filePath(QString::fromLatin1(variable).toLower());
        QDir().mkpath(path);
        qputenv(variable, path.toUtf8());
    }
    // No test reports crashes beyond this machine: unless a test points the reporter at its
    // stand-in service, reports go to a loopback port where nothing listens, and so stay.
    const QUrl crashReports(qEnvironmentVariable("QUENDEL_CRASH_REPORT_URL"), QUrl::StrictMode);
    if (!crashReports.isValid() || !QHostAddress(crashReports.host()).isLoopback())
        qputenv("QUENDEL_CRASH_REPORT_URL", "http://127.0.0.1:9/crash-reports");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "C.UTF-8");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    QApplication app(argc, argv);
    quendel::applyApplicationIdentity();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new AbandonedWorkDrain);
    const int result = RUN_ALL_TESTS();
    quendel::flushLogFile();
    return result;
}
