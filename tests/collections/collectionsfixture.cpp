#include "collectionsfixture.h"

#include "core/notificationhub.h"
#include "standinworkspaces.h"
#include "testsupport.h"
#include "transcripts/library/collectionschangenotice.h"

namespace quendel::test {

void CollectionsFixture::SetUp()
{
    ASSERT_TRUE(server.listen());
    client = std::make_unique<APIClient>(tokens, server.serviceHosts());
    settings = std::make_unique<QSettings>(directory.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    store = std::make_unique<WorkspaceStore>(*client, *settings);
    // The store needs the client to be built, so the client learns of the store only afterwards.
    client->setWorkspaceContext(store.get());
    serveTwoWorkspaces(server);
    await(store->refresh(false));
    selectTeam(false);
    // Drops the requests of the set-up, so tests count from zero.
    server.clearRequests();
}

void CollectionsFixture::TearDown()
{
    // Lets queued notices and abandoned tasks run out before the services go.
    processEventsFor(std::chrono::milliseconds(20));
}

void CollectionsFixture::selectTeam(bool team)
{
    for (const QuendelWorkspace &workspace : store->workspaces())
        if ((workspace.uuid == QStringLiteral("team-1")) == team) {
            store->select(workspace);
            return;
        }
}

std::shared_ptr<CollectionsFixture::NoticeLog> CollectionsFixture::listenForCollectionChanges(QObject *context)
{
    auto log = std::make_shared<NoticeLog>();
    // The lambda shares the log; destroying `context` ends the listening.
    QObject::connect(&NotificationHub::instance(), &NotificationHub::notified, context,
                     [log](const QString &name, const QVariantMap &userInfo) {
                         if (name == Notifications::collectionsDidChange)
                             log->senders << collectionsChangeSender(userInfo);
                     });
    return log;
}

int CollectionsFixture::requestCount(const QByteArray &method, const QByteArray &pattern) const
{
    return int(server.requests(method, pattern).size());
}

} // namespace quendel::test
