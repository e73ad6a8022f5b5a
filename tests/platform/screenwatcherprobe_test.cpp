#include "platform/screenwatcherprobe.h"

#include "recording/conversion/conversionfixtures.h"
#include "testsupport.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendel;
using std::chrono::milliseconds;

namespace {

QByteArray node(const char *mediaClass, const char *state, bool device = false)
{
    return QByteArray(R"({"id": 42, "type": "PipeWire:Interface:Node", "info": {"state": ")") + state
        + R"(", "props": {"media.class": ")" + mediaClass + '"'
        + (device ? R"(, "device.api": "v4l2")" : "") + "}}}";
}

} // namespace

TEST(ScreenWatcherProbe, OnlyARunningScreenStreamCounts)
{
    struct Case {
        QByteArray dump;
        bool watched;
    };
    const QList<Case> cases{
        {'[' + node("Video/Source", "running") + ']', true},
        {"[{\"type\": \"PipeWire:Interface:Client\"}, " + node("Stream/Output/Video", "running") + ']', true},
        {'[' + node("Video/Source", "suspended") + ']', false},
        {'[' + node("Video/Source", "running", true) + ']', false},
        {'[' + node("Audio/Sink", "running") + ']', false},
        {"[]", false},
        {"not json", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScreenWatcherProbe::listsRunningScreencast(c.dump), c.watched) << c.dump.constData();
}

TEST(ScreenWatcherProbe, AnswersAtOnceAndLearnsTheStateInTheBackground)
{
    QTemporaryDir dir;
    const QString done = dir.filePath(QStringLiteral("done"));
    // A slow listing: the caller must not wait for it.
    const QString program = test::writeScript(
        dir.path(), QStringLiteral("pw-dump"),
        "sleep 1\necho '[" + node("Video/Source", "running") + "]'\n: > '" + done.toUtf8() + "'");
    ScreenWatcherProbe probe(program);

    EXPECT_FALSE(probe.isWatcherPresent());
    EXPECT_FALSE(QFile::exists(done));
    EXPECT_TRUE(test::waitUntil([&] { return probe.isWatcherPresent(); }, std::chrono::seconds(10)));
}

TEST(ScreenWatcherProbe, FailingListingMeansNotWatched)
{
    QTemporaryDir dir;
    ScreenWatcherProbe probe(test::writeScript(dir.path(), QStringLiteral("pw-dump"),
                                               "echo '[" + node("Video/Source", "running") + "]'\nexit 1"));
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(probe.isWatcherPresent());
        test::processEventsFor(milliseconds(50));
    }
}

TEST(ScreenWatcherProbe, DesktopWithoutPipeWireIsNotSharing)
{
    if (!QStandardPaths::findExecutable(QStringLiteral("pw-dump")).isEmpty())
        GTEST_SKIP() << "this machine has PipeWire";
    EXPECT_FALSE(isScreenWatcherPresent());
    test::processEventsFor(milliseconds(100));
    EXPECT_FALSE(isScreenWatcherPresent());
}
