#include "httpfetch.h"
#include "support/testsupport.h"

#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using quendel::test::encodedUrl;
using quendel::test::fetch;

namespace {

// The program as scripts/run starts it: it announces its address first on stdout and keeps serving.
TEST(StandinProgram, DemoModeAnnouncesItsAddressAndServes)
{
    QProcess program;
    program.start(QStringLiteral(QUENDEL_STANDIN_PROGRAM), {QStringLiteral("--demo")});
    ASSERT_TRUE(program.waitForStarted());
    QByteArray output;
    ASSERT_TRUE(quendel::test::waitUntil([&] {
        output += program.readAllStandardOutput();
        return output.count('\n') >= 2;
    }));
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^Listening on (http://127\\.0\\.0\\.1:[0-9]+)\n")).match(QString::fromUtf8(output));
    ASSERT_TRUE(match.hasMatch()) << output.constData();
    const QUrl base(match.captured(1));
    // The demo's invitation names the stand-in with its port, as the application's web host.
    const QRegularExpressionMatch invitation =
        QRegularExpression(QStringLiteral("\nDemo invitation link: (https://[^/]+)/workspace-invitation/[-0-9a-f]+#token=[0-9a-f]{64}\n"))
            .match(QString::fromUtf8(output));
    ASSERT_TRUE(invitation.hasMatch()) << output.constData();
    EXPECT_EQ(QUrl(invitation.captured(1)).authority(), base.authority());

    QNetworkAccessManager manager;
    EXPECT_EQ(fetch(manager, "GET", encodedUrl(base, "/auth-success")).status, 200);
    // A demo route exists and wants a signed-in client.
    EXPECT_EQ(fetch(manager, "GET", encodedUrl(base, "/v1/healthcheck")).status, 401);
    // So do the demo library's operations.
    EXPECT_EQ(fetch(manager, "POST", encodedUrl(base, "/v1/rate"), "{}").status, 401);
    EXPECT_EQ(fetch(manager, "GET", encodedUrl(base, "/v1/transcript/demo-transcript-1/summary")).status, 401);
    EXPECT_EQ(program.state(), QProcess::Running);

    program.terminate();
    EXPECT_TRUE(program.waitForFinished());
}

} // namespace
