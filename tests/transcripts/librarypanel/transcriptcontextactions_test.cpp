// The transcript context menu: which entries each set of rights shows, the Collection submenu's
// marks and workspace rule, the export titles (only "Email" is translated) and the share address.

#include "transcripts/librarypanel/transcriptcontextactions.h"

#include <QMenu>
#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>

namespace quendel {
namespace {

TranscriptCollection collection(const QString &uuid, std::optional<QString> workspace = std::nullopt)
{
    TranscriptCollection c;
    c.uuid = uuid;
    c.name = QStringLiteral("Collection ") + uuid;
    c.workspaceUUID = std::move(workspace);
    return c;
}

TranscriptSummary transcript()
{
    TranscriptSummary t;
    t.recordId = QStringLiteral("7");
    t.uuid = QStringLiteral("t-7");
    t.headline = QStringLiteral("Weekly sync");
    return t;
}

TranscriptEffectivePermissions allowing(bool edit, bool remove, bool move, bool exportTranscript)
{
    TranscriptEffectivePermissions permissions;
    permissions.view = true;
    permissions.edit = edit;
    permissions.remove = remove;
    permissions.move = move;
    permissions.exportTranscript = exportTranscript;
    return permissions;
}

/// The menu's entries by object name, "-" for a divider, submenus by their action's name.
QStringList entries(const QMenu &menu)
{
    QStringList names;
    for (const QAction *action : menu.actions())
        names.append(action->isSeparator() ? QStringLiteral("-") : action->objectName());
    return names;
}

QMenu *submenu(const QMenu &menu, const QString &name)
{
    for (const QAction *action : menu.actions())
        if (action->objectName() == name)
            return action->menu();
    return nullptr;
}

std::unique_ptr<QMenu> build(const TranscriptSummary &t, QList<TranscriptCollection> collections = {collection(QStringLiteral("c1"))})
{
    auto menu = std::make_unique<QMenu>();
    TranscriptContextActions actions;
    actions.transcript = t;
    actions.collections = std::move(collections);
    actions.webAppOrigin = QUrl(QStringLiteral("https://app.example.com"));
    actions.addTo(*menu);
    return menu;
}

TEST(TranscriptContextActions, EntriesFollowTheRights)
{
    struct Case {
        const char *name;
        std::optional<TranscriptEffectivePermissions> permissions;
        bool withAccess;
        QStringList expected;
    };
    const QStringList everything{QStringLiteral("details"), QStringLiteral("openInBrowser"), QStringLiteral("-"),
                                 QStringLiteral("rename"),  QStringLiteral("star"),          QStringLiteral("collection"),
                                 QStringLiteral("share"),   QStringLiteral("export"),        QStringLiteral("-"),
                                 QStringLiteral("archive"), QStringLiteral("delete")};
    const Case cases[] = {
        {"no access facts", std::nullopt, false, everything},
        {"access without permissions", std::nullopt, true, everything},
        {"every right", allowing(true, true, true, true), true, everything},
        {"delete without edit", allowing(false, true, true, true), true,
         {QStringLiteral("details"), QStringLiteral("openInBrowser"), QStringLiteral("collection"), QStringLiteral("share"),
          QStringLiteral("export"), QStringLiteral("-"), QStringLiteral("delete")}},
        {"no export", allowing(true, true, true, false), true,
         {QStringLiteral("details"), QStringLiteral("openInBrowser"), QStringLiteral("-"), QStringLiteral("rename"),
          QStringLiteral("star"), QStringLiteral("collection"), QStringLiteral("-"), QStringLiteral("archive"),
          QStringLiteral("delete")}},
        {"view only", allowing(false, false, false, false), true,
         {QStringLiteral("details"), QStringLiteral("openInBrowser")}},
    };
    for (const Case &c : cases) {
        TranscriptSummary t = transcript();
        if (c.withAccess) {
            t.access = TranscriptAccessMetadata{};
            t.access->workspaceUUID = QStringLiteral("w-1");
            t.access->effectivePermissions = c.permissions;
        }
        EXPECT_EQ(entries(*build(t)), c.expected) << c.name;
    }
}

TEST(TranscriptContextActions, StarEntryNamesWhatItWillDo)
{
    TranscriptSummary t = transcript();
    const auto starText = [&] {
        auto menu = build(t);
        for (const QAction *action : menu->actions())
            if (action->objectName() == QStringLiteral("star"))
                return action->text();
        return QString();
    };
    EXPECT_EQ(starText(), QStringLiteral("Star"));
    t.isStarred = true;
    EXPECT_EQ(starText(), QStringLiteral("Unstar"));
}

TEST(TranscriptContextActions, CollectionSubmenuMarksHeldCollectionsAndKeepsToTheWorkspace)
{
    TranscriptSummary t = transcript();
    t.access = TranscriptAccessMetadata{};
    t.access->workspaceUUID = QStringLiteral("ABC-team");
    const TranscriptCollection held = collection(QStringLiteral("c1"), QStringLiteral("abc-TEAM"));
    t.collection = held;
    t.collections = {held};
    const QList<TranscriptCollection> offered{held, collection(QStringLiteral("c2"), QStringLiteral("abc-team")),
                                              collection(QStringLiteral("c3"), QStringLiteral("other")),
                                              collection(QStringLiteral("c4"))};
    std::optional<TranscriptCollection> assigned;
    QMenu menu;
    TranscriptContextActions actions;
    actions.transcript = t;
    actions.collections = offered;
    actions.onAssignCollection = [&](std::optional<TranscriptCollection> chosen) { assigned = chosen; };
    actions.addTo(menu);

    QMenu *collections = submenu(menu, QStringLiteral("collection"));
    ASSERT_NE(collections, nullptr);
    EXPECT_EQ(entries(*collections), (QStringList{QStringLiteral("collection:c1"), QStringLiteral("collection:c2"),
                                                  QStringLiteral("collection:c4")}))
        << "a workspace differing only in case is the same one; a collection without a workspace fits every transcript";
    EXPECT_TRUE(collections->actions()[0]->property("held").toBool());
    EXPECT_FALSE(collections->actions()[1]->property("held").toBool());
    collections->actions()[1]->trigger();
    ASSERT_TRUE(assigned.has_value());
    EXPECT_EQ(assigned->uuid, QStringLiteral("c2"));
}

TEST(TranscriptContextActions, CollectionSubmenuWithoutCollectionsOfTheWorkspace)
{
    TranscriptSummary t = transcript();
    t.access = TranscriptAccessMetadata{};
    t.access->workspaceUUID = QStringLiteral("w-1");
    const QList<TranscriptCollection> elsewhere{collection(QStringLiteral("c9"), QStringLiteral("w-2"))};

    EXPECT_EQ(submenu(*build(t, elsewhere), QStringLiteral("collection")), nullptr)
        << "nothing to offer and no current collection: no submenu";

    t.collection = collection(QStringLiteral("c0"), QStringLiteral("w-1"));
    auto menu = build(t, elsewhere);
    QMenu *collections = submenu(*menu, QStringLiteral("collection"));
    ASSERT_NE(collections, nullptr);
    ASSERT_EQ(collections->actions().size(), 1);
    EXPECT_EQ(collections->actions()[0]->text(), QStringLiteral("No Collections Available"));
    EXPECT_FALSE(collections->actions()[0]->isEnabled());
}

/// Translates every key it is asked for into "[key]".
class BracketTranslator : public QTranslator {
public:
    QString translate(const char *, const char *source, const char *, int) const override
    {
        return QStringLiteral("[%1]").arg(QString::fromUtf8(source));
    }
    bool isEmpty() const override { return false; }
};

TEST(TranscriptContextActions, OnlyTheEmailExportIsTranslated)
{
    BracketTranslator translator;
    QCoreApplication::installTranslator(&translator);
    auto menu = build(transcript());
    QCoreApplication::removeTranslator(&translator);
    QMenu *exports = nullptr;
    for (const QAction *action : menu->actions())
        if (action->objectName() == QStringLiteral("export"))
            exports = action->menu();
    ASSERT_NE(exports, nullptr);
    QStringList titles;
    for (const QAction *action : exports->actions())
        titles.append(action->text());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Google Docs"), QStringLiteral("Notion"), QStringLiteral("Word (.docx)"),
                                   QStringLiteral("PDF"), QStringLiteral("Markdown"),
                                   QStringLiteral("[transcript.export.email]")}));
}

TEST(TranscriptContextActions, ShareAddressKeepsTheUuidOneSegment)
{
    const QUrl origin(QStringLiteral("https://app.example.com"));
    TranscriptSummary t = transcript();
    t.uuid = QStringLiteral("a?b");
    auto address = TranscriptContextActions::shareAddress(t, origin);
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->toString(QUrl::FullyEncoded), QStringLiteral("https://app.example.com/a%3Fb"));

    t.uuid = QStringLiteral("x/../y#z");
    t.access = TranscriptAccessMetadata{};
    t.access->workspaceUUID = QStringLiteral("w 1&x=2");
    address = TranscriptContextActions::shareAddress(t, origin);
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->path(QUrl::FullyEncoded), QStringLiteral("/x%2F..%2Fy%23z"));
    EXPECT_EQ(address->query(QUrl::FullyEncoded), QStringLiteral("workspace_uuid=w%201%26x%3D2"));

    t.uuid = QStringLiteral("..");
    EXPECT_FALSE(TranscriptContextActions::shareAddress(t, origin).has_value());
    t.uuid = QStringLiteral("t-1");
    EXPECT_FALSE(TranscriptContextActions::shareAddress(t, QUrl(QStringLiteral("file:///etc"))).has_value())
        << "only http and https addresses are shared";
    EXPECT_EQ(entries(*build(t)).count(QStringLiteral("share")), 1);
}

} // namespace
} // namespace quendel
