// A session that survives a restart through the real Secret Service: what one manager stored, the
// next one restores without a browser.

#include "session/secretservicestore.h"
#include "session/support/sessionfixture.h"

using namespace quendel;
using namespace quendel::test;

namespace {

class RestartTest : public SessionFixture {
protected:
    void TearDown() override
    {
        secretStore.remove(AuthManager::refreshTokenAccount());
        secretStore.waitForIdle();
        SessionFixture::TearDown();
    }

    /// A manager that keeps its token in the Secret Service, under a service name of this test's own
    /// so that other test processes sharing the Secret Service cannot interfere.
    std::unique_ptr<AuthManager> launch()
    {
        auto launched = std::make_unique<AuthManager>(configuration, std::make_shared<SecretServiceStore>(service), &clock);
        launched->setBrowserOpener(browser.opener());
        return launched;
    }

    const QString service =
        QStringLiteral("io.tarnelo.Quendel.auth.test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    SecretServiceStore secretStore{service};
};

} // namespace

TEST_F(RestartTest, ASignedInSessionComesBackWithoutTheBrowser)
{
    {
        auto first = launch();
        await(first->login());
        ASSERT_TRUE(first->isAuthenticated());
    }
    EXPECT_EQ(await(secretStore.readString(AuthManager::refreshTokenAccount())), server.oauth().lastRefreshToken());
    const int opened = int(browser.openedAddresses().size());

    auto second = launch();
    await(second->restoreSession());
    EXPECT_TRUE(second->isAuthenticated());
    EXPECT_EQ(second->accessToken(), server.oauth().lastAccessToken());
    EXPECT_EQ(browser.openedAddresses().size(), opened);
    // The refresh rotated the token, and the Secret Service holds the new one.
    EXPECT_EQ(await(secretStore.readString(AuthManager::refreshTokenAccount())), server.oauth().lastRefreshToken());

    second->signOut();
    secretStore.waitForIdle();
    EXPECT_EQ(await(secretStore.readString(AuthManager::refreshTokenAccount())), std::nullopt);
}

TEST_F(RestartTest, AnUnreachableServiceShowsTheErrorAndKeepsTheStoredToken)
{
    const QString stored = server.oauth().mintRefreshToken();
    await(secretStore.save(stored, AuthManager::refreshTokenAccount()));
    configuration.tokenURL = QUrl(QStringLiteral("http://127.0.0.1:1/v1/oauth/token"));
    auto offline = launch();
    await(offline->restoreSession());
    EXPECT_FALSE(offline->isAuthenticated());
    EXPECT_TRUE(offline->errorMessage());
    EXPECT_EQ(await(secretStore.readString(AuthManager::refreshTokenAccount())), stored);
}
