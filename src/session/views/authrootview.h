#pragma once

#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>

class QStackedLayout;

namespace quendel {

class AuthManager;
class LoginView;
class SplashView;

/// The content of the main window: the splash while the stored session is restored, the signed-in
/// page while a user is signed in, the sign-in screen otherwise. It restores the session once, the
/// first time it is shown, and calls the sign-out hook each time the user becomes signed out.
class AuthRootView : public QWidget {
    Q_OBJECT
public:
    /// Makes the signed-in page; called each time the user becomes signed in.
    using SignedInPageFactory = std::function<QWidget *(QWidget *parent)>;
    /// Run each time the session changes to signed out (it clears the transcription notices).
    using SignedOutHook = std::function<void()>;

    static constexpr QSize minimumWindowSize{720, 520};

    AuthRootView(AuthManager &authManager, SignedInPageFactory signedInPage, SignedOutHook onSignedOut,
                 QWidget *parent = nullptr);

    bool isRestoring() const { return m_isRestoring; }
    QWidget *currentScreen() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> restore();
    void chooseScreen();
    void authenticationChanged(bool isAuthenticated);

    AuthManager &m_authManager;
    SignedInPageFactory m_makeSignedInPage;
    SignedOutHook m_onSignedOut;
    QStackedLayout *m_screens = nullptr;
    SplashView *m_splash = nullptr;
    LoginView *m_login = nullptr;
    QWidget *m_signedIn = nullptr;
    bool m_didRestore = false;
    bool m_isRestoring = true;
};

} // namespace quendel
