#include "session/support/sessionfixture.h"

#include "standin/standinoauth.h"

namespace quendel::test {

void SessionFixture::SetUp()
{
    ASSERT_TRUE(server.listen());
    configuration = AuthConfiguration::fromServiceHosts(server.serviceHosts());
    configuration.clientId = QStringLiteral("quendel.macos");
    makeManager();
}

void SessionFixture::TearDown()
{
    rememberSecrets(server.oauth().secrets());
    m_manager.reset();
}

AuthManager &SessionFixture::makeManager()
{
    m_manager = std::make_unique<AuthManager>(configuration, store, &clock);
    m_manager->setBrowserOpener(browser.opener());
    m_manager->setOnWillSignOut([this](const std::optional<QString> &token) {
        ++signOutHookCalls;
        signOutHookToken = token;
    });
    return *m_manager;
}

int SessionFixture::tokenRequests() const
{
    return int(server.requests("POST", standin::StandinOAuth::tokenPath).size());
}

void SessionFixture::signInByRefresh()
{
    store->setValue(AuthManager::refreshTokenAccount(), server.oauth().mintRefreshToken());
    await(manager().refreshAccessToken(true));
    ASSERT_TRUE(manager().isAuthenticated());
}

std::optional<AuthError::Kind> authErrorKind(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const AuthError &error) {
        return error.kind();
    } catch (...) {
    }
    return std::nullopt;
}

int serverErrorStatus(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const AuthError &error) {
        return error.kind() == AuthError::Kind::ServerError ? error.status() : 0;
    } catch (...) {
    }
    return 0;
}

} // namespace quendel::test
