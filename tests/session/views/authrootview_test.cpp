#include "session/views/authrootview.h"
#include "session/views/loginview.h"

#include "session/support/sessionfixture.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace quendel;
using namespace quendel::test;

namespace {

class AuthRootViewTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        browser.setOpens(true);
    }

    AuthRootView &makeRoot()
    {
        window = std::make_unique<QMainWindow>();
        root = new AuthRootView(
            manager(),
            [this](QWidget *parent) {
                auto *page = new QLabel(QStringLiteral("signed in"), parent);
                page->setObjectName(QStringLiteral("SignedInPage"));
                return page;
            },
            [this] { ++signedOutResets; },
            window.get());
        window->setCentralWidget(root);
        window->resize(1440, 900);
        window->show();
        return *root;
    }

    LoginView *loginView() const { return root->findChild<LoginView *>(); }

    std::unique_ptr<QMainWindow> window;
    AuthRootView *root = nullptr;
    int signedOutResets = 0;
};

TEST_F(AuthRootViewTest, SplashLastsExactlyAsLongAsTheRestore)
{
    store->setDelay(200);
    makeRoot();
    EXPECT_EQ(root->currentScreen()->objectName(), QStringLiteral("SplashView"));
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(root->currentScreen()->objectName(), QStringLiteral("SplashView"));
    ASSERT_TRUE(waitUntil([&] { return !root->isRestoring(); }));
    EXPECT_EQ(root->currentScreen(), loginView());
    EXPECT_EQ(signedOutResets, 0);
}

TEST_F(AuthRootViewTest, ReturnSignsInOnceAndEscapeCancelsOnlyWhileWaiting)
{
    browser.setMode(BrowserPlayer::Mode::Idle);
    makeRoot();
    ASSERT_TRUE(waitUntil([&] { return !root->isRestoring(); }));
    LoginView *login = loginView();
    window->activateWindow();

    QTest::keyClick(login, Qt::Key_Escape); // nothing to cancel yet
    EXPECT_FALSE(manager().isLoginInProgress());

    QTest::keyClick(login, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return browser.openedAddresses().size() == 1; }));
    EXPECT_TRUE(manager().isLoginInProgress());
    EXPECT_FALSE(login->signInButton()->isEnabled());
    EXPECT_TRUE(login->waitingRow()->isVisible());
    QTest::keyClick(login, Qt::Key_Return); // disabled button: nothing happens
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(browser.openedAddresses().size(), 1);

    QTest::keyClick(login, Qt::Key_Escape);
    EXPECT_FALSE(manager().isLoginInProgress());
    EXPECT_FALSE(manager().isLoading());
    EXPECT_TRUE(login->signInButton()->isEnabled());
    EXPECT_FALSE(login->waitingRow()->isVisible());
    EXPECT_FALSE(login->errorBanner()->isVisible());
}

TEST_F(AuthRootViewTest, SigningOutShowsTheSignInScreenAndResetsOnce)
{
    store->setValue(AuthManager::refreshTokenAccount(), server.oauth().mintRefreshToken());
    makeRoot();
    ASSERT_TRUE(waitUntil([&] { return !root->isRestoring(); }));
    ASSERT_TRUE(manager().isAuthenticated());
    EXPECT_EQ(root->currentScreen()->objectName(), QStringLiteral("SignedInPage"));
    EXPECT_EQ(signedOutResets, 0);

    manager().signOut();
    EXPECT_EQ(root->currentScreen(), loginView());
    EXPECT_EQ(signedOutResets, 1);
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(signedOutResets, 1);
}

TEST_F(AuthRootViewTest, BannerShowsExactlyWhileThereIsAnErrorAndWrapsLongMessages)
{
    browser.setOpens(false);
    makeRoot();
    ASSERT_TRUE(waitUntil([&] { return !root->isRestoring(); }));
    LoginView *login = loginView();
    EXPECT_FALSE(login->errorBanner()->isVisible());

    login->signInButton()->click();
    ASSERT_TRUE(waitUntil([&] { return login->errorBanner()->isVisible(); }));
    EXPECT_EQ(login->errorLabel()->text(), QStringLiteral("Unable to open the browser."));

    // A long message from the browser's redirect wraps inside the card and is shown whole.
    QString longMessage;
    while (longMessage.size() < 600)
        longMessage += QStringLiteral("denied%1 ").arg(longMessage.size());
    browser.setOpens(true);
    browser.setMode(BrowserPlayer::Mode::CallLoopback);
    browser.setCallbackQuery([&](const QString &state) {
        return "error=access_denied&error_description=" + QUrl::toPercentEncoding(longMessage) + "&state="
            + QUrl::toPercentEncoding(state);
    });
    login->signInButton()->click();
    ASSERT_TRUE(waitUntil([&] { return login->errorLabel()->text().contains(longMessage.trimmed()); }));
    processEventsFor(std::chrono::milliseconds(20));
    QLabel *label = login->errorLabel();
    EXPECT_TRUE(label->isVisible());
    EXPECT_LE(label->width(), 420);
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_GT(label->height(), 3 * label->fontMetrics().height());

    browser.setOpens(true);
    browser.setMode(BrowserPlayer::Mode::Idle);
    login->signInButton()->click();
    EXPECT_FALSE(login->errorBanner()->isVisible());
    manager().cancelLogin();
}

TEST_F(AuthRootViewTest, WindowCannotBeSmallerThanTheMinimum)
{
    makeRoot();
    window->resize(300, 200);
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_GE(root->width(), 720);
    EXPECT_GE(root->height(), 520);
}

} // namespace
