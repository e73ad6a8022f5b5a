#include "account/reportbugview.h"
#include "reportfixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

class ReportBugViewTest : public ReportTest {
protected:
    // Waits until the window is exposed, so that the keys, clicks and isVisible() checks that
    // follow act on a window really on screen. The check is an EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    std::unique_ptr<ReportBugView> makeWindow()
    {
        auto window = std::make_unique<ReportBugView>(manager(), server.serviceHosts());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    int reportInits() const { return int(server.requests("POST", "/v1/reports/init").size()); }
};

TEST_F(ReportBugViewTest, OpensAtItsSizeWithTheLogPreview)
{
    auto window = makeWindow();

    EXPECT_EQ(window->objectName(), QStringLiteral("report-bug"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Report a bug"));
    EXPECT_EQ(window->size(), QSize(720, 560));
    EXPECT_EQ(window->minimumSize(), QSize(640, 520));
    EXPECT_NE(window->preview()->toPlainText(), QStringLiteral("Loading logs..."));
    EXPECT_EQ(window->preview()->toPlainText(), window->model().logPreview());
    // A label is visible only if it is not hidden itself and its window is shown, so this holds
    // only after makeWindow().
    EXPECT_EQ(window->truncatedNote()->isVisible(), window->model().isLogPreviewTruncated());
}

TEST_F(ReportBugViewTest, SignedOutSendIsDisabledReturnDoesNothingAndEscapeCloses)
{
    // The service would take a report here, so the count of 0 below comes from the window not
    // asking.
    answerSingle();
    auto window = makeWindow();

    EXPECT_TRUE(window->signInNote()->isVisible());
    EXPECT_FALSE(window->sendButton()->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_Return);
    QTest::mouseClick(window->sendButton(), Qt::LeftButton);
    // A request that must not happen cannot be waited for; 100 ms of events gives a wrongly
    // started send time to reach the server.
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(reportInits(), 0);
    EXPECT_FALSE(window->model().isSending());

    // Signing in while the window is open enables Send at once.
    signInByRefresh();
    EXPECT_FALSE(window->signInNote()->isVisible());
    EXPECT_TRUE(window->sendButton()->isEnabled());

    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ReportBugViewTest, SuccessClosesTheWindow)
{
    signInByRefresh();
    answerSingle();
    auto gate = std::make_shared<Gate>();
    // Replaces the fixture's PUT answer. The init request goes through, and the send then stops at
    // the upload.
    server.on("PUT", "/store/{name}", Reply::text(200, {}).heldBy(gate));
    auto window = makeWindow();

    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(gate->waitUntilHeld(1));
    // While sending: both buttons off, and Escape and Return do nothing.
    EXPECT_FALSE(window->sendButton()->isEnabled());
    EXPECT_FALSE(window->cancelButton()->isEnabled());
    EXPECT_EQ(window->sendButton()->text().trimmed(), QStringLiteral("Sending..."));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());
    gate->release();

    EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    // A count of 1 also shows that the Return pressed during the upload started no second send.
    EXPECT_EQ(reportInits(), 1);
}

TEST_F(ReportBugViewTest, FailureShowsTheErrorAndEnablesTheButtonsAgain)
{
    signInByRefresh();
    answerSingle();
    server.on("PUT", "/store/{name}", Reply::text(503, {}));
    auto window = makeWindow();

    QTest::mouseClick(window->sendButton(), Qt::LeftButton);

    ASSERT_TRUE(waitUntil([&] { return window->errorLabel()->isVisible(); }));
    EXPECT_EQ(window->errorLabel()->text(), QStringLiteral("Upload failed with status 503."));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->sendButton()->isEnabled());
    EXPECT_TRUE(window->cancelButton()->isEnabled());
    EXPECT_EQ(window->sendButton()->text(), QStringLiteral("Send"));

    // A second send clears the error first.
    auto gate = std::make_shared<Gate>();
    // Takes the place of the 503, so the same window can now succeed.
    server.on("PUT", "/store/{name}", Reply::text(200, {}).heldBy(gate));
    QTest::mouseClick(window->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_FALSE(window->errorLabel()->isVisible());
    gate->release();
    EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }));
}

TEST_F(ReportBugViewTest, ASendContinuesAfterTheWindowCloses)
{
    signInByRefresh();
    answerSingle();
    auto gate = std::make_shared<Gate>();
    server.on("PUT", "/store/{name}", Reply::text(200, {}).heldBy(gate));
    auto window = makeWindow();

    QTest::mouseClick(window->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(gate->waitUntilHeld(1));
    // Destroys the window, not just hides it, while the PUT is still held.
    window.reset();
    gate->release();

    EXPECT_TRUE(waitUntil([&] {
        return !log.linesContaining(QStringLiteral("[INFO] [report] Bug report uploaded successfully.")).isEmpty();
    }));
    // The folder may go a moment after the log line appears, and TearDown compares the folders
    // once without waiting, so the wait belongs here.
    EXPECT_TRUE(waitUntil([&] { return reportFolders() == foldersBefore; }));
}

} // namespace
