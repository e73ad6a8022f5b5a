// The library panel against the stand-in service: its items (sections, counts, collections, empty
// states, errors), folding, paging, the window operations it offers (search results, web
// addresses) and what clicks, double clicks and the context menu do to the list.

#include "librarypanelfixture.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/librarypanel/librarypaneldelegate.h"
#include "transcripts/librarypanel/librarypanelmodel.h"
#include "transcripts/librarypanel/librarypanelview.h"
#include "transcripts/librarypanel/renamenamefield.h"
#include "transcripts/librarypanel/renametextsheet.h"
#include "transcripts/librarypanel/transcriptdetailssheet.h"
#include "ui/navigation/workspacelibrarypresentation.h"
#include "ui/navigation/workspaceshellstate.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

namespace quendel {
namespace {

using namespace std::chrono_literals;
using namespace test;
using Kind = LibraryPanelItemKind;
using standin::Reply;

class LibraryPanelTest : public LibraryPanelFixture {};

TEST_F(LibraryPanelTest, SectionsShowGroupedCountsAndUncategorizedOnlyWithADefaultCollection)
{
    serveAndLoad(rows(1234, 1), json::array({{{"uuid", "c-1"}, {"name", "Projects"}}}));
    EXPECT_EQ(titles(Kind::SectionEntry), (QStringList{QStringLiteral("All Transcripts"), QStringLiteral("Favourites")}));
    EXPECT_EQ(items().index(items().rowOf(Kind::SectionEntry)).data(LibraryPanelModel::TrailingRole).toString(),
              QStringLiteral("1,234"));
    EXPECT_EQ(titles(Kind::CollectionRow), QStringList{QStringLiteral("Projects")});

    serveAndLoad(rows(3, 1, {{"collections", json::array({{{"uuid", "d-1"}, {"name", "Inbox"}}})}}),
                 json::array({{{"uuid", "d-1"}, {"name", "Inbox"}, {"isDefault", true}},
                              {{"uuid", "d-2"}, {"name", "Second default"}, {"isDefault", true}},
                              {{"uuid", "c-1"}, {"name", "Projects"}}}));
    EXPECT_EQ(titles(Kind::SectionEntry), (QStringList{QStringLiteral("All Transcripts"), QStringLiteral("Uncategorized"),
                                                       QStringLiteral("Favourites")}));
    EXPECT_EQ(titles(Kind::CollectionRow), QStringList{QStringLiteral("Projects")}) << "default collections are not listed";
    const int uncategorized = items().rowOf(Kind::SectionEntry) + 1;
    EXPECT_EQ(items().index(uncategorized).data(LibraryPanelModel::TrailingRole).toString(), QStringLiteral("3"));

    showView();
    click(items().index(uncategorized));
    EXPECT_EQ(state.sidebarSelection(), (SidebarSelection{SidebarSelection::Kind::Collection, QStringLiteral("d-1")}))
        << "the first default collection";
    ASSERT_TRUE(waitUntil([&] { return model->selectedCollectionUUID() == QStringLiteral("d-1") && !model->isLoading(); }));
    EXPECT_TRUE(items().index(uncategorized).data(LibraryPanelModel::SelectedRole).toBool());
    EXPECT_EQ(titles(Kind::TranscriptsHeading), QStringList{QStringLiteral("Inbox")});
}

TEST_F(LibraryPanelTest, EmptyStatesFollowSearchAndCollection)
{
    serveAndLoad(json::array(), json::array({{{"uuid", "c-1"}, {"name", "Projects"}}}));
    const auto emptyState = [&] {
        const QModelIndex index = firstOf(Kind::EmptyPlaceholder);
        return std::pair(index.data().toString(), index.data(LibraryPanelModel::SubtitleRole).toString());
    };
    EXPECT_EQ(emptyState(), std::pair(QStringLiteral("No transcripts yet"), QStringLiteral("Record a session to see it listed here.")));

    panel->selectSection(int(LibrarySection::Favourites));
    ASSERT_TRUE(waitUntil([&] { return model->favouritesOnly() && !model->isLoading(); }));
    EXPECT_EQ(emptyState().first, QStringLiteral("No transcripts yet")) << "favourites count as no collection";
    EXPECT_EQ(titles(Kind::TranscriptsHeading), QStringList{QStringLiteral("Favourites")});

    panel->selectCollection(listedCollection(QStringLiteral("c-1")));
    ASSERT_TRUE(waitUntil([&] { return model->selectedCollectionUUID().has_value() && !model->isLoading(); }));
    EXPECT_EQ(emptyState(), std::pair(QStringLiteral("No transcripts"),
                                      QStringLiteral("This collection does not have any transcripts yet.")));

    model->setSearchText(QStringLiteral("nothing like this"));
    ASSERT_TRUE(waitUntil([&] { return !model->searchQuery().isEmpty() && !model->isSearching(); }));
    EXPECT_EQ(emptyState(), std::pair(QStringLiteral("No matches found"), QStringLiteral("Try a different keyword.")));
}

TEST_F(LibraryPanelTest, LoadingPlaceholderOnlyWhileTheListIsEmpty)
{
    library = std::make_shared<standin::DemoLibrary>(rows(2, 1), json::array(), 20, QByteArray("OggS"));
    standin::installLibraryRoutes(server, library);
    auto gate = holdNext("GET", "/v1/transcript/list/");
    auto load = model->loadTranscripts();
    ASSERT_TRUE(waitUntil([&] { return model->isLoading(); }));
    EXPECT_EQ(items().rowOf(Kind::EmptyPlaceholder), -1);
    EXPECT_EQ(firstOf(Kind::LoadingPlaceholder).data().toString(), QStringLiteral("Loading transcripts..."));
    gate->release();
    await(std::move(load));
    EXPECT_EQ(items().rowOf(Kind::LoadingPlaceholder), -1);
    EXPECT_EQ(titles(Kind::TranscriptRow), (QStringList{QStringLiteral("Title 2"), QStringLiteral("Title 1")}));

    gate = holdNext("GET", "/v1/transcript/list/");
    load = model->loadTranscripts();
    ASSERT_TRUE(waitUntil([&] { return model->isLoading(); }));
    EXPECT_EQ(items().rowOf(Kind::LoadingPlaceholder), -1) << "rows already listed stay instead";
    gate->release();
    await(std::move(load));
}

TEST_F(LibraryPanelTest, ListErrorStaysVisibleWhileTheListIsFolded)
{
    serveAndLoad(rows(3, 1));
    server.on("GET", "/v1/transcript/list/", Reply::json(500, {{"message", "The list is down."}}));
    await(model->loadTranscripts());
    ASSERT_TRUE(model->errorMessage().has_value());
    showView();
    EXPECT_GE(items().rowOf(Kind::TranscriptRow), 0);
    click(firstOf(Kind::TranscriptsHeading));
    EXPECT_FALSE(state.isRecentExpanded());
    EXPECT_EQ(items().rowOf(Kind::TranscriptRow), -1);
    ASSERT_GE(items().rowOf(Kind::ListError), 0);
    EXPECT_EQ(firstOf(Kind::ListError).data().toString(), *model->errorMessage());
    EXPECT_EQ(kinds().last(), Kind::ListError);
}

TEST_F(LibraryPanelTest, FoldedCollectionsAreRemembered)
{
    server.on("GET", "/v1/collections", Reply::json(500, {{"message", "No collections today."}}));
    serveAndLoad(rows(1, 1), json::array({{{"uuid", "c-1"}, {"name", "Projects"}}}));
    server.on("GET", "/v1/collections", Reply::json(500, {{"message", "No collections today."}}));
    await(model->loadCollections());
    showView();
    EXPECT_GE(items().rowOf(Kind::CollectionRow), 0);
    EXPECT_GE(items().rowOf(Kind::CollectionsError), 0);

    click(firstOf(Kind::CollectionsHeading));
    EXPECT_TRUE(panel->isCollectionsMenuMinimized());
    EXPECT_EQ(items().rowOf(Kind::CollectionRow), -1);
    EXPECT_EQ(items().rowOf(Kind::CollectionsError), -1);

    QSettings reread(panelSettings->fileName(), QSettings::IniFormat);
    EXPECT_TRUE(reread.value(QStringLiteral("quendelCollectionsMenuMinimized")).toBool());
    LibraryPanel next(*model, state, reread, webOrigin, clock);
    EXPECT_TRUE(next.isCollectionsMenuMinimized());
    EXPECT_EQ(next.model().rowOf(Kind::CollectionRow), -1);
}

TEST_F(LibraryPanelTest, CreateButtonAndCollectionSettingsAskForTheEditor)
{
    serveAndLoad(rows(1, 1), json::array({{{"uuid", "c-1"}, {"name", "Projects"}, {"canEdit", false}}}));
    showView();
    QList<std::optional<TranscriptCollection>> requests;
    QObject::connect(panel.get(), &LibraryPanel::collectionEditorRequested, panel.get(),
            [&](std::optional<TranscriptCollection> collection) { requests.append(collection); });
    const QModelIndex heading = firstOf(Kind::CollectionsHeading);
    click(heading, LibraryPanelDelegate::createButtonRect(view->visualRect(heading)).center());
    ASSERT_EQ(requests.size(), 1);
    EXPECT_FALSE(requests[0].has_value());
    EXPECT_FALSE(panel->isCollectionsMenuMinimized()) << "the create button does not fold the list";

    std::unique_ptr<QMenu> menu(view->makeContextMenu(items().rowOf(Kind::CollectionRow), nullptr));
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->actions().value(0)->isEnabled()) << "a collection the user may not edit";
}

TEST_F(LibraryPanelTest, WebAddressCarriesTheWorkspaceOnlyInATeam)
{
    serveAndLoad(rows(1, 1));
    auto address = panel->webAppURL(QStringLiteral("a?b"));
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->toString(QUrl::FullyEncoded), QStringLiteral("https://app.example.com/a%3Fb"));

    selectTeamWorkspace();
    address = panel->webAppURL(QStringLiteral("t-1"));
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->toString(QUrl::FullyEncoded), QStringLiteral("https://app.example.com/t-1?workspace_uuid=team-1"));

    QList<QUrl> opened;
    panel->openURL = [&](const QUrl &url) {
        opened.append(url);
        return true;
    };
    panel->openInBrowser(model->transcripts().value(0));
    EXPECT_EQ(opened, QList<QUrl>{*address});

    LibraryPanel unsafe(*model, state, *panelSettings, QUrl(QStringLiteral("javascript:alert(1)")), clock);
    unsafe.openURL = panel->openURL;
    unsafe.openInBrowser(model->transcripts().value(0));
    EXPECT_EQ(opened.size(), 1) << "only http and https addresses are opened";
}

TEST_F(LibraryPanelTest, CopyLinkPutsTheShareAddressOnTheClipboardAndSaysSo)
{
    serveAndLoad(json::array({[] {
        json row = rowJson(Row{1});
        row["uuid"] = "a?b";
        row["workspaceUUID"] = "team-1";
        return row;
    }()}));
    showView();
    QGuiApplication::clipboard()->clear();
    panel->copyLink(model->transcripts().value(0));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://app.example.com/a%3Fb?workspace_uuid=team-1"));
    EXPECT_TRUE(view->toast()->isVisible());
    EXPECT_EQ(view->toast()->text(), QStringLiteral("Link copied"));
    ASSERT_TRUE(waitUntil([&] { return !view->toast()->isVisible(); }, 5s)) << "the notice goes after 2 s";
}

TEST_F(LibraryPanelTest, PagingRowLoadsOncePerAppearance)
{
    serveAndLoad(rows(60, 1), json::array(), 20);
    ASSERT_TRUE(model->hasMore());
    showView(400);
    processEventsFor(50ms);
    EXPECT_EQ(pageRequests(), 0) << "the paging row is below the fold";

    view->scrollToBottom();
    ASSERT_TRUE(waitUntil([&] { return model->transcripts().size() == 40 && !model->isLoadingMore(); }));
    processEventsFor(50ms);
    EXPECT_EQ(pageRequests(), 1) << "the new rows push the paging row out of view";

    view->scrollToBottom();
    ASSERT_TRUE(waitUntil([&] { return model->transcripts().size() == 60 && !model->isLoadingMore(); }));
    processEventsFor(50ms);
    EXPECT_EQ(pageRequests(), 2);
    EXPECT_EQ(items().rowOf(Kind::PagingRow), -1);
}

TEST_F(LibraryPanelTest, AskEntryClosesThePanelAndSelectsAsk)
{
    serveAndLoad(rows(1, 1));
    showView();
    state.setSidebarSelection(SidebarSelection{SidebarSelection::Kind::AllTranscripts, {}});
    presentation.pin();
    ASSERT_TRUE(presentation.isPresented());
    click(firstOf(Kind::AskEntry));
    EXPECT_FALSE(presentation.isPresented());
    EXPECT_TRUE(state.isAskSelected());
    EXPECT_TRUE(firstOf(Kind::AskEntry).data(LibraryPanelModel::SelectedRole).toBool());
}

TEST_F(LibraryPanelTest, ClicksSelectAndDoubleClicksRenameWhenAllowed)
{
    serveAndLoad(json::array({rowJson(Row{2}), [] {
                                  json denied = rowJson(Row{1});
                                  denied["effectivePermissions"] = {{"view", true}, {"edit", false}};
                                  return denied;
                              }()}));
    showView();
    const QModelIndex allowed = items().index(items().rowOfTranscript(QStringLiteral("2")));
    const QModelIndex denied = items().index(items().rowOfTranscript(QStringLiteral("1")));

    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(denied).center());
    EXPECT_EQ(state.sidebarSelection(), (SidebarSelection{SidebarSelection::Kind::Transcript, QStringLiteral("1")}));
    EXPECT_EQ(model->selectedTranscriptId(), QStringLiteral("1"));
    EXPECT_FALSE(panel->renamingTranscript().has_value());

    click(allowed);
    EXPECT_EQ(state.sidebarSelection(), (SidebarSelection{SidebarSelection::Kind::Transcript, QStringLiteral("2")}));
    EXPECT_FALSE(panel->renamingTranscript().has_value());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(allowed).center());
    ASSERT_TRUE(panel->renamingTranscript().has_value());
    EXPECT_EQ(panel->renamingTranscript()->recordId, QStringLiteral("2"));
    EXPECT_TRUE(items().index(items().rowOfTranscript(QStringLiteral("2"))).data(LibraryPanelModel::SelectedRole).toBool());

    view->setCurrentIndex(denied);
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(state.sidebarSelection(), (SidebarSelection{SidebarSelection::Kind::Transcript, QStringLiteral("1")}));
}

TEST_F(LibraryPanelTest, RenameSheetRenamesTheRowOrShowsTheRefusal)
{
    serveAndLoad(json::array({rowJson(Row{1})}));
    server.on("POST", "/v1/transcript/{id}/action", Reply::json(200, {{"removed", false}}));
    EXPECT_EQ(panel->makeRenameSheet(nullptr), nullptr) << "nothing is being renamed";
    panel->rename(model->transcripts().value(0));
    QWidget window;
    RenameTextSheet *sheet = panel->makeRenameSheet(&window);
    ASSERT_NE(sheet, nullptr);
    QPointer<RenameTextSheet> alive(sheet);
    sheet->show();
    sheet->nameField()->lineEdit()->setText(QStringLiteral("  Budget review "));
    sheet->save();
    ASSERT_TRUE(waitUntil([&] { return alive.isNull(); })) << "the sheet closes and goes";
    EXPECT_EQ(model->transcripts().value(0).headline, QStringLiteral("Budget review"));
    EXPECT_FALSE(panel->renamingTranscript().has_value());

    server.on("POST", "/v1/transcript/{id}/action", Reply::json(403, {{"message", "Renaming is not allowed here."}}));
    panel->rename(model->transcripts().value(0));
    sheet = panel->makeRenameSheet(&window);
    alive = sheet;
    sheet->show();
    sheet->nameField()->lineEdit()->setText(QStringLiteral("Another name"));
    sheet->save();
    ASSERT_TRUE(waitUntil([&] { return !sheet->isSaving(); }));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->errorLabel()->text().isEmpty());
    EXPECT_EQ(model->transcripts().value(0).headline, QStringLiteral("Budget review"));
    sheet->cancel();
    ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }));
    EXPECT_FALSE(panel->renamingTranscript().has_value());
}

TEST_F(LibraryPanelTest, DetailsSheetFollowsTheSelectedTranscriptAsItLoads)
{
    serveAndLoad(rows(2, 1));
    EXPECT_EQ(panel->makeDetailsSheet(nullptr), nullptr) << "no details asked for";
    auto gate = holdNext("GET", "/v1/transcript/{id}");
    panel->showDetails(model->transcripts().value(1));
    ASSERT_TRUE(panel->transcriptDetailsDraft().has_value());
    EXPECT_EQ(model->selectedTranscriptId(), QStringLiteral("1"));
    QWidget window;
    QPointer<TranscriptDetailsSheet> sheet(panel->makeDetailsSheet(&window));
    ASSERT_FALSE(sheet.isNull());
    sheet->show();
    ASSERT_TRUE(waitUntil([&] { return model->isDetailLoading(); }));
    EXPECT_FALSE(sheet->loadingLabel()->parentWidget()->isHidden());
    EXPECT_EQ(sheet->valueLabels().value(10)->text(), QStringLiteral("Unavailable")) << "speakers need the full record";

    gate->release();
    ASSERT_TRUE(waitUntil([&] { return !model->isDetailLoading(); }));
    EXPECT_TRUE(sheet->loadingLabel()->parentWidget()->isHidden());
    EXPECT_EQ(sheet->valueLabels().value(10)->text(), QStringLiteral("2"));
    sheet->accept();
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    EXPECT_FALSE(panel->transcriptDetailsDraft().has_value());
}

TEST_F(LibraryPanelTest, DetailsSheetShowsTheFreshestCopyOfTheTranscript)
{
    serveAndLoad(rows(2, 1));
    TranscriptSummary stale = model->transcripts().value(1);
    const QString current = stale.displayTitle();
    stale.headline = QStringLiteral("A title from before the last reload");
    panel->showDetails(stale);
    QWidget window;
    std::unique_ptr<TranscriptDetailsSheet> sheet(panel->makeDetailsSheet(&window));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->valueLabels().value(0)->text(), current);
}

TEST_F(LibraryPanelTest, ContextMenuStarsFilesAndArchives)
{
    serveAndLoad(rows(3, 1), json::array({{{"uuid", "c-1"}, {"name", "One"}}, {{"uuid", "c-2"}, {"name", "Two"}}}));
    server.on("POST", "/v1/transcript/{id}/action", Reply::json(200, {{"removed", true}}));
    server.on("POST", "/api/transcript/{id}/collections",
              Reply::json(200, {{"collections", json::array({{{"uuid", "c-2"}, {"name", "Two"}}})}}));
    showView();
    const auto trigger = [&](const QString &recordId, const QStringList &path) {
        std::unique_ptr<QMenu> menu(view->makeContextMenu(items().rowOfTranscript(recordId), nullptr));
        ASSERT_NE(menu, nullptr);
        QMenu *current = menu.get();
        for (const QString &name : path) {
            QAction *found = nullptr;
            for (QAction *action : current->actions())
                if (action->objectName() == name)
                    found = action;
            ASSERT_NE(found, nullptr) << name.toStdString();
            if (found->menu())
                current = found->menu();
            else
                found->trigger();
        }
    };
    const auto row = [&](const QString &recordId) { return items().transcriptAt(items().rowOfTranscript(recordId)); };

    trigger(QStringLiteral("2"), {QStringLiteral("star")});
    ASSERT_TRUE(waitUntil([&] { return row(QStringLiteral("2"))->isStarred; }));

    trigger(QStringLiteral("2"), {QStringLiteral("collection"), QStringLiteral("collection:c-2")});
    ASSERT_TRUE(waitUntil([&] { return row(QStringLiteral("2"))->collections.value(0).uuid == QStringLiteral("c-2"); }));

    const qint64 before = model->totalCount().value_or(0);
    trigger(QStringLiteral("2"), {QStringLiteral("archive")});
    ASSERT_TRUE(waitUntil([&] { return items().rowOfTranscript(QStringLiteral("2")) < 0; }));
    EXPECT_EQ(titles(Kind::TranscriptRow), (QStringList{QStringLiteral("Title 3"), QStringLiteral("Title 1")}));
    EXPECT_EQ(model->totalCount().value_or(0), before - 1);
}

} // namespace
} // namespace quendel
