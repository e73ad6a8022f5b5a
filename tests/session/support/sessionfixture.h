#pragma once

#include "core/clock.h"
#include "session/authconfiguration.h"
#include "session/autherror.h"
#include "session/authmanager.h"
#include "session/support/browserplayer.h"
#include "session/support/fakecredentialstore.h"
#include "session/support/logcapture.h"
#include "standin/standinserver.h"

#include "taskfailure.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <exception>
#include <memory>

namespace quendel::test {

/// A session manager wired to a stand-in service over HTTP, a fake credential store, a manual clock
/// and a browser player. Every secret the stand-in saw is remembered for the final log check.
class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// A manager (recreated) with the current configuration.
    AuthManager &makeManager();
    AuthManager &manager() { return *m_manager; }

    /// Token requests the stand-in has received.
    int tokenRequests() const;
    /// Signs in through a refresh with a token the stand-in minted (stored in the fake store first).
    void signInByRefresh();

    standin::StandinServer server;
    ManualClock clock;
    std::shared_ptr<FakeCredentialStore> store = std::make_shared<FakeCredentialStore>();
    BrowserPlayer browser;
    AuthConfiguration configuration;
    int signOutHookCalls = 0;
    std::optional<QString> signOutHookToken;

private:
    std::unique_ptr<AuthManager> m_manager;
};

/// The `AuthError` kind of a failure, if it is one.
std::optional<AuthError::Kind> authErrorKind(const std::exception_ptr &failure);
/// The status of an `AuthError` ServerError failure (0 otherwise).
int serverErrorStatus(const std::exception_ptr &failure);

} // namespace quendel::test
