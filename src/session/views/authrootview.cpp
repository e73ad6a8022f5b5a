#include "session/views/authrootview.h"

#include "session/authmanager.h"
#include "session/views/loginview.h"
#include "session/views/splashview.h"

#include <QPointer>
#include <QStackedLayout>

namespace quendel {

AuthRootView::AuthRootView(AuthManager &authManager, SignedInPageFactory signedInPage, SignedOutHook onSignedOut,
                           QWidget *parent)
    : QWidget(parent)
    , m_authManager(authManager)
    , m_makeSignedInPage(std::move(signedInPage))
    , m_onSignedOut(std::move(onSignedOut))
{
    setMinimumSize(minimumWindowSize);
    m_screens = new QStackedLayout(this);
    m_screens->setContentsMargins(0, 0, 0, 0);
    m_splash = new SplashView(this);
    m_screens->addWidget(m_splash);
    m_screens->setCurrentWidget(m_splash);
    connect(&m_authManager, &AuthManager::isAuthenticatedChanged, this, &AuthRootView::authenticationChanged);
}

QWidget *AuthRootView::currentScreen() const
{
    return m_screens->currentWidget();
}

void AuthRootView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_didRestore)
        restore();
}

QCoro::Task<void> AuthRootView::restore()
{
    m_didRestore = true;
    m_isRestoring = true;
    chooseScreen();
    QPointer<AuthRootView> self(this);
    co_await m_authManager.restoreSession();
    if (!self)
        co_return;
    m_isRestoring = false;
    chooseScreen();
}

void AuthRootView::authenticationChanged(bool isAuthenticated)
{
    if (!isAuthenticated && m_onSignedOut)
        m_onSignedOut();
    chooseScreen();
}

void AuthRootView::chooseScreen()
{
    if (m_isRestoring) {
        m_screens->setCurrentWidget(m_splash);
        return;
    }
    if (m_authManager.isAuthenticated()) {
        if (!m_signedIn && m_makeSignedInPage) {
            m_signedIn = m_makeSignedInPage(this);
            m_screens->addWidget(m_signedIn);
        }
        if (m_signedIn) {
            m_screens->setCurrentWidget(m_signedIn);
            return;
        }
    }
    // A signed-in page belongs to one session; the next sign-in gets a fresh one.
    if (m_signedIn) {
        m_screens->removeWidget(m_signedIn);
        m_signedIn->deleteLater();
        m_signedIn = nullptr;
    }
    // Made when first needed: a restored session never shows it.
    if (!m_login) {
        m_login = new LoginView(m_authManager, this);
        m_screens->addWidget(m_login);
    }
    m_screens->setCurrentWidget(m_login);
}

} // namespace quendel
