/*
 * Builds a centred column with a title, two labels and a sign-out button, and keeps the labels
 * filled from two sources. The workspace label follows the store's signals through
 * updateWorkspace, which reads the current selection afresh each time. The account label is
 * written by the loadAccount coroutine once its profile fetch succeeds. Both labels have to exist
 * before either path runs, so the constructor starts them last.
 */
#include "app/signedinpage.h"

#include "api/endpoints/accountendpoints.h"
#include "core/applog.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "session/authmanager.h"
#include "session/workspacestore.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendel {

SignedInPage::SignedInPage(AuthManager &authManager, APIClient &apiClient, WorkspaceStore &workspaceStore,
                           QWidget *parent)
    : QWidget(parent)
    , m_authManager(authManager)
    , m_apiClient(apiClient)
    , m_workspaceStore(workspaceStore)
{
    setObjectName(QStringLiteral("SignedInPage"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *title = new QLabel(localizedText(QStringLiteral("account.signed_in"), QStringLiteral("Signed in")), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(24);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    m_accountLabel = new QLabel(this);
    m_accountLabel->setObjectName(QStringLiteral("AccountName"));
    layout->addWidget(m_accountLabel, 0, Qt::AlignHCenter);
    m_workspaceLabel = new QLabel(this);
    m_workspaceLabel->setObjectName(QStringLiteral("WorkspaceName"));
    layout->addWidget(m_workspaceLabel, 0, Qt::AlignHCenter);
    auto *signOut = new QPushButton(localizedText(QStringLiteral("account.sign_out"), QStringLiteral("Sign Out")), this);
    connect(signOut, &QPushButton::clicked, this, [this] { m_authManager.signOut(); });
    layout->addWidget(signOut, 0, Qt::AlignHCenter);
    layout->addStretch();

    // Connected before the refresh below, so a change the store signals even during that call
    // reaches the label. The direct call then shows whatever the store already holds.
    connect(&m_workspaceStore, &WorkspaceStore::workspacesChanged, this, &SignedInPage::updateWorkspace);
    connect(&m_workspaceStore, &WorkspaceStore::selectedWorkspaceIDChanged, this, &SignedInPage::updateWorkspace);
    updateWorkspace();
    m_workspaceStore.refresh(true);
    // The returned task is dropped. A QCoro task starts at once and runs on detached, which is why
    // loadAccount guards against the page's deletion and handles its own errors.
    loadAccount();
}

QCoro::Task<void> SignedInPage::loadAccount()
{
    // The page can be deleted while the fetch is suspended; the pointer lives in the coroutine's
    // frame and reads null afterwards, so the labels are not touched.
    QPointer<SignedInPage> self(this);
    try {
        const UserProfile profile = co_await fetchUser(m_apiClient);
        if (!self)
            co_return;
        const QString name = profile.displayName();
        // A profile named Ann with an email shows as "Ann (email)". The email is left out when it
        // is empty or already serves as the display name.
        m_accountLabel->setText(name == profile.email || profile.email.isEmpty()
                                    ? name
                                    : name + QStringLiteral(" (") + profile.email + QLatin1Char(')'));
    } catch (const std::exception &error) {
        // The request already logged its failure; a cancelled one is no failure at all.
        if (!isCancellation(error))
            log(QStringLiteral("Could not load the account: ") + errorText(error), AppLogLevel::Warning,
                QStringLiteral("app"));
    }
}

void SignedInPage::updateWorkspace()
{
    const auto workspace = m_workspaceStore.selectedWorkspace();
    // With no workspace selected the label is emptied, so an earlier name does not linger.
    m_workspaceLabel->setText(workspace ? workspace->displayName() : QString());
}

} // namespace quendel
