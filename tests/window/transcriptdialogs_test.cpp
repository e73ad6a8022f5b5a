// The signed-in window's transcript dialogs and what a workspace switch does to them, against the
// stand-in service with its library and transcript operations.

#include "window/transcriptdialogs.h"

#include "collections/collectioneditorview.h"
#include "collections/collectionsortingpresentation.h"
#include "collections/collectionsviewmodel.h"
#include "standin/demooperations.h"
#include "transcripts/audio/transcriptaudioplayerviewmodel.h"
#include "collections/collectionsortingcontroller.h"
#include "collections/collectionsortingreview.h"
#include "collections/collectionsortingreviewpanel.h"
#include "ui/design/workspaceactionbutton.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/librarypanel/renamenamefield.h"
#include "transcripts/librarypanel/renametextsheet.h"
#include "transcripts/librarypanel/transcriptfeedbacksheet.h"
#include "transcripts/readerpane/transcripttoastpresenter.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"
#include "window/sortingreviewgate.h"
#include "windowfixture.h"
#include "ui/design/plaintext.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

// The tests open sheets through the library panel or by setting a field of AccountViewState, then
// check the dialog, the state field and the requests the server recorded. The state field and its
// sheet go together: setting the one shows the other, and closing the sheet clears the field.
// Requests and deletions happen in the event loop, so expected results are waited for, while the
// absence of a request is checked after running events for a short time. This longer limit is for
// loading real audio.
constexpr std::chrono::seconds mediaTimeout{20};

class TranscriptDialogsTest : public AccountViewFixture {
protected:
    void SetUp() override
    {
        AccountViewFixture::SetUp();
        // The routes need the server and library from the base SetUp(). The operations get that
        // same library, not one of their own.
        installOperationRoutes(server, std::make_shared<DemoOperations>(library));
    }

    // These accessors dereference the view, so a test calls showLoaded() before it uses them.
    AccountViewState &state() { return view->controller()->state(); }
    TranscriptDialogs &dialogs() { return *view->dialogs(); }
    LibraryPanel &panel() { return *view->libraryPanel(); }

    /// The workspace the store does not have selected.
    QuendelWorkspace otherWorkspace() const
    {
        for (const QuendelWorkspace &workspace : store->workspaces())
            if (workspace.uuid != store->selectedWorkspace()->uuid)
                return workspace;
        // Fatal assertions need a void function, so a missing second workspace is recorded as a
        // failure and an empty workspace is returned.
        ADD_FAILURE() << "one workspace only";
        return {};
    }

    int actionRequests(const QString &action) const
    {
        int count = 0;
        // The comparison adds 0 or 1: after star, delete, delete, asking for "delete" gives 2. A
        // body without an action counts as an empty string.
        for (const RecordedRequest &request : server.requests("POST", "/v1/transcript/{id}/action"))
            count += QString::fromStdString(request.jsonBody().value("action", "")) == action;
        return count;
    }
};

TEST_F(TranscriptDialogsTest, TheDeleteMessageNamesTheTrashOnlyForAWorkspaceSharedOrganizationTranscript)
{
    const auto access = [](std::optional<WorkspaceKind> kind, std::optional<QString> source) {
        TranscriptAccessMetadata metadata;
        metadata.workspaceType = kind;
        metadata.sharingSource = std::move(source);
        return metadata;
    };
    const QString trash = QStringLiteral("This organization transcript will move to recoverable trash for 30 days.");
    const QString undone = QStringLiteral("This action cannot be undone.");
    // The first row alone has both the organization kind and the "workspace" source. The others
    // change or drop one of the two, and the last has no access data at all, so each condition is
    // shown to be needed.
    const struct {
        std::optional<TranscriptAccessMetadata> access;
        QString expected;
    } cases[] = {
        {access(WorkspaceKind::Organization, QStringLiteral("workspace")), trash},
        {access(WorkspaceKind::Organization, QStringLiteral("shared_collection")), undone},
        {access(WorkspaceKind::Organization, std::nullopt), undone},
        {access(WorkspaceKind::Personal, QStringLiteral("workspace")), undone},
        {access(WorkspaceKind::Unknown, QStringLiteral("workspace")), undone},
        {std::nullopt, undone},
    };
    for (const auto &entry : cases) {
        TranscriptSummary transcript;
        transcript.access = entry.access;
        EXPECT_EQ(TranscriptDialogs::deleteConfirmationMessage(transcript), entry.expected);
    }
}

TEST_F(TranscriptDialogsTest, TheDeleteConfirmationAsksWindowModallyAndCancelSendsNothing)
{
    TranscriptListViewModel &list = showLoaded();
    panel().requestDelete(list.transcripts().first());
    QMessageBox *alert = dialogs().deleteConfirmation();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert->text(), QStringLiteral("Delete transcript?"));
    // The expected text goes through plainRichText() as well, because the alert holds the
    // converted form and not the bare sentence.
    EXPECT_EQ(alert->informativeText(), plainRichText(QStringLiteral("This action cannot be undone.")));
    QAbstractButton *yes = nullptr;
    // The button is found by its role, since QMessageBox orders its buttons differently from
    // platform to platform.
    for (QAbstractButton *button : alert->buttons())
        if (alert->buttonRole(button) == QMessageBox::DestructiveRole)
            yes = button;
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(yes->text(), QStringLiteral("Yes"));
    EXPECT_EQ(alert->escapeButton()->text(), QStringLiteral("Cancel"));

    // QPointer turns null when the object is destroyed, so the wait below proves that the alert is
    // deleted and not merely hidden.
    QPointer<QMessageBox> alive(alert);
    alert->escapeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }));
    // The window state and the panel each report a transcript awaiting confirmation, so cancelling
    // has to clear both.
    EXPECT_FALSE(state().deleteConfirmationTranscript().has_value());
    EXPECT_FALSE(panel().deleteConfirmationTranscript().has_value());
    // Time for a wrongly sent request to arrive; without it the zero below would prove little.
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(actionRequests(QStringLiteral("delete")), 0);
    EXPECT_EQ(list.transcripts().size(), 2);
}

TEST_F(TranscriptDialogsTest, ConfirmingADeleteClosesARenameOfTheSameTranscriptOnly)
{
    TranscriptListViewModel &list = showLoaded();
    const TranscriptSummary first = list.transcripts().at(0);
    const TranscriptSummary second = list.transcripts().at(1);
    // The order of the rows matters. The first pass deletes the first transcript and leaves the
    // second one in the list, which the last pass then renames and deletes.
    const struct {
        TranscriptSummary renaming;
        TranscriptSummary deleting;
        bool renameStays;
    } cases[] = {{second, first, true}, {second, second, false}};
    int deletes = 0;
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.renaming.recordId.toStdString());
        state().setRenamingTranscript(entry.renaming);
        ASSERT_NE(dialogs().renameSheet(), nullptr);
        // The guarded pointer is taken before the delete, because the sheet may be destroyed by
        // it.
        QPointer<QDialog> rename(dialogs().renameSheet());
        panel().requestDelete(entry.deleting);
        QMessageBox *alert = dialogs().deleteConfirmation();
        ASSERT_NE(alert, nullptr);
        for (QAbstractButton *button : alert->buttons())
            if (alert->buttonRole(button) == QMessageBox::DestructiveRole)
                button->click();
        // The server's record runs on across passes, so the expected count grows by one each time
        // instead of starting from zero.
        ASSERT_TRUE(waitUntil([&] { return actionRequests(QStringLiteral("delete")) == deletes + 1; }));
        ++deletes;
        processEventsFor(std::chrono::milliseconds(100));
        EXPECT_EQ(state().renamingTranscript().has_value(), entry.renameStays);
        // A sheet counts as closed whether it is already destroyed or only hidden.
        EXPECT_EQ(!rename.isNull() && rename->isVisible(), entry.renameStays);
        EXPECT_FALSE(state().deleteConfirmationTranscript().has_value());
        // The sheet that survives the first pass is closed by hand, and the wait below makes sure
        // the next pass starts with no rename in progress.
        if (rename)
            rename->done(QDialog::Rejected);
        ASSERT_TRUE(waitUntil([&] { return !state().renamingTranscript().has_value(); }));
    }
    EXPECT_TRUE(waitUntil([&] { return list.transcripts().isEmpty(); })) << "both rows deleted";
}

TEST_F(TranscriptDialogsTest, RenamingAfterTheRowWasStarredRenamesTheListsCurrentCopy)
{
    TranscriptListViewModel &list = showLoaded();
    // The poll of the window's activation would put back the row as it was before the star.
    processEventsFor(std::chrono::milliseconds(300));
    ASSERT_TRUE(waitUntil([&] { return !list.isLoading(); }));
    // This is a copy by value, so it stays unstarred when the list's own row is starred later. The
    // sheet is opened with this copy, which is what makes it stale by the time it saves.
    const TranscriptSummary first = list.transcripts().first();
    ASSERT_FALSE(first.isStarred);
    panel().rename(first);
    auto *sheet = qobject_cast<RenameTextSheet *>(dialogs().renameSheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->name(), first.displayTitle());

    // Starred while the sheet is open.
    panel().toggleStar(first);
    // The star has to reach the service and show in the list before the rename is saved, or the
    // test would not cover a stale copy.
    ASSERT_TRUE(waitUntil([&] { return actionRequests(QStringLiteral("star")) == 1; }));
    processEventsFor(std::chrono::milliseconds(100));
    ASSERT_TRUE(list.transcripts().first().isStarred);

    sheet->nameField()->lineEdit()->setText(QStringLiteral("Renamed"));
    sheet->save();
    // The rename shows first in the list's row; the star is then read from that same row, so both
    // changes must have survived together.
    ASSERT_TRUE(waitUntil([&] { return list.transcripts().first().headline == QStringLiteral("Renamed"); }));
    EXPECT_TRUE(list.transcripts().first().isStarred) << "the stale copy would have unstarred it";
    EXPECT_TRUE(waitUntil([&] { return !state().renamingTranscript().has_value(); }));
}

TEST_F(TranscriptDialogsTest, FeedbackThanksTheUserOnlyWhenTheRatingWasAccepted)
{
    showLoaded();
    // The refused rating comes first, while no toast has been shown yet. After an accepted one, a
    // toast still on screen could be mistaken for thanks.
    const struct {
        int status;
        bool thanked;
    } cases[] = {{500, false}, {200, true}};
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.status);
        server.on("POST", "/v1/rate", Reply::json(entry.status, nlohmann::json::object()));
        // Requests from the earlier pass stay recorded, so this pass is measured from the count at
        // its start.
        const int before = int(server.requests("POST", "/v1/rate").size());
        state().setTranscriptFeedbackDraft(
            TranscriptFeedbackDraft{QUuid::createUuid(), QStringLiteral("t-1"), QStringLiteral("summary"),
                                    QStringLiteral("What could be better?")});
        // An accepted rating closes the sheet, which then goes.
        QPointer<TranscriptFeedbackSheet> sheet = qobject_cast<TranscriptFeedbackSheet *>(dialogs().feedbackSheet());
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        sheet->textEdit()->setPlainText(QStringLiteral("Too short."));
        sheet->submit();
        ASSERT_TRUE(waitUntil([&] { return int(server.requests("POST", "/v1/rate").size()) == before + 1; }));
        // An accepted rating may already have destroyed the sheet, so the guarded pointer is
        // tested before it is asked about submitting.
        ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isSubmitting(); }));
        processEventsFor(std::chrono::milliseconds(100));
        const std::optional<TranscriptToast> &toast = view->controller()->toasts().toast();
        EXPECT_EQ(toast.has_value(), entry.thanked);
        if (entry.thanked) {
            EXPECT_EQ(toast->message, QStringLiteral("Thanks for the feedback."));
        }
        // A sheet still open after the reply is closed here, so the draft is cleared and the next
        // pass opens a sheet of its own.
        if (dialogs().feedbackSheet())
            dialogs().feedbackSheet()->done(QDialog::Rejected);
        ASSERT_TRUE(waitUntil([&] { return !state().transcriptFeedbackDraft().has_value(); }));
    }
}

TEST_F(TranscriptDialogsTest, ClosingTheWindowWhileAToastShowsCancelsItsDismissal)
{
    showLoaded();
    TranscriptToastPresenter &toasts = view->controller()->toasts();
    toasts.show(QStringLiteral("Link copied"), TranscriptToast::Kind::Neutral);
    // Without this check, the final one would also pass if no dismissal had ever been scheduled.
    ASSERT_TRUE(toasts.isDismissalPending());
    view->close();
    EXPECT_FALSE(toasts.isDismissalPending());
}

TEST_F(TranscriptDialogsTest, AWorkspaceSwitchClosesEverySheetEmptiesTheReaderAndUnloadsTheAudio)
{
    serveRealAudio(20);
    // SetUp() has installed these routes already; they are installed again with operations made
    // from the library as it stands after serveRealAudio().
    installOperationRoutes(server, std::make_shared<DemoOperations>(library));
    TranscriptListViewModel &list = showLoaded();
    AccountViewController &controller = *view->controller();
    panel().selectTranscript(list.transcripts().first());
    ASSERT_TRUE(waitUntil([&] {
        return controller.hasLoadedDetail() && list.isSelectedTranscriptAudioAvailable() == true;
    }));
    // The download has to succeed before the player can have a loaded URL, which the switch is
    // later expected to clear.
    ASSERT_TRUE(await(list.downloadSelectedTranscriptAudio()));
    ASSERT_TRUE(waitUntil([&] { return controller.audioPlayerModel().loadedURL().has_value(); }, mediaTimeout));
    // From here on the test fills in what the switch must clear: the find bar and its query, two
    // generated tabs and three open sheets.
    state().setFindPresented(true);
    state().setFindQuery(QStringLiteral("plan"));
    state().setGeneratedTranscriptTabs({GeneratedTranscriptTab::action(TranscriptAIAction::Notes),
                                        GeneratedTranscriptTab::translation(QStringLiteral("de"),
                                                                            TranscriptTranslationType::Formatted)});
    panel().rename(list.transcripts().first());
    state().setTranscriptFeedbackDraft(TranscriptFeedbackDraft{QUuid::createUuid(), list.transcripts().first().uuid,
                                                               QStringLiteral("summary"), QStringLiteral("Feedback")});
    state().setCollectionEditorDraft(CollectionEditorDraft{});
    QPointer<QDialog> rename(dialogs().renameSheet());
    QPointer<QDialog> feedback(dialogs().feedbackSheet());
    QPointer<QDialog> editor(dialogs().collectionEditor());
    // All three sheets must exist now, because a pointer that was null from the start would pass
    // the later check for closed sheets.
    ASSERT_TRUE(rename && feedback && editor);
    // Requests caused by the setup get time to go out before the record is cleared, so the counts
    // below belong to the switch alone.
    processEventsFor(std::chrono::milliseconds(50));
    server.clearRequests();

    store->select(otherWorkspace());
    ASSERT_TRUE(waitUntil([&] { return listRequests() == 1 && !list.isLoading(); }));
    // The wait above ends at the first list request. This extra time lets a second one show up,
    // which the repeated count below would catch.
    processEventsFor(std::chrono::milliseconds(300));

    EXPECT_EQ(state().sidebarSelection(), SidebarSelection::ask());
    EXPECT_EQ(view->routedContent(), view->askSlot());
    EXPECT_TRUE(state().generatedTranscriptTabs().isEmpty());
    EXPECT_FALSE(state().isFindPresented());
    EXPECT_TRUE(state().findQuery().isEmpty());
    EXPECT_TRUE(rename.isNull() && feedback.isNull() && editor.isNull()) << "every sheet closed";
    EXPECT_FALSE(state().renamingTranscript() || state().transcriptFeedbackDraft() || state().collectionEditorDraft());
    EXPECT_FALSE(panel().renamingTranscript().has_value());
    EXPECT_FALSE(controller.audioPlayerModel().loadedURL().has_value());
    EXPECT_FALSE(list.selectedTranscriptId().has_value());
    EXPECT_TRUE(server.requests("POST", "/v1/rate").isEmpty()) << "no rating under the new workspace";

    const QStringList sent = paths();
    // Collections may be fetched more than once, so only a lower bound is set; the transcript list
    // must be fetched exactly once.
    EXPECT_GE(sent.count(QStringLiteral("GET /v1/collections")), 1) << sent.join(u'\n').toStdString();
    EXPECT_EQ(listRequests(), 1);
    EXPECT_EQ(sent.count(QStringLiteral("GET /v1/workspaces")), 0);
    // The new workspace's one check for an export to offer again; the account is not reloaded.
    EXPECT_EQ(sent.count(QStringLiteral("GET /v1/user")), 1);
    EXPECT_EQ(sent.count(QStringLiteral("GET /v1/subscription")), 0);
}

TEST_F(TranscriptDialogsTest, AnAskSourceOpensAfterTheSwitchToItsWorkspaceOnly)
{
    showLoaded();
    // The first pass cites a workspace other than the one being opened, so its source must be
    // dropped. The second cites the one being opened, so its transcript must be selected.
    for (const bool ofTheNextWorkspace : {false, true}) {
        SCOPED_TRACE(ofTheNextWorkspace);
        // Looked up anew in each pass, because the previous switch changed which workspace is
        // selected.
        const QuendelWorkspace next = otherWorkspace();
        AskCitation source;
        source.transcriptUuid = QStringLiteral("t-1");
        source.workspaceUuid = ofTheNextWorkspace ? next.uuid : QStringLiteral("third-workspace");
        source.title = QStringLiteral("Title 1");
        source.startMs = 4'000;
        // The source has to be pending before the switch, since the switch is what consumes or
        // drops it.
        state().setPendingAskSource(source);
        store->select(next);
        processEventsFor(std::chrono::milliseconds(300));
        EXPECT_FALSE(state().pendingAskSource().has_value()) << "consumed or dropped by the switch";
        const std::optional<QString> selected = view->controller()->transcriptsModel().selectedTranscriptId();
        if (!ofTheNextWorkspace) {
            EXPECT_FALSE(selected.has_value());
            continue;
        }
        ASSERT_TRUE(selected.has_value());
        TranscriptListViewModel &list = view->controller()->transcriptsModel();
        ASSERT_TRUE(waitUntil([&] { return view->controller()->hasLoadedDetail(); }));
        EXPECT_EQ(list.selectedTranscriptDetail()->uuid, QStringLiteral("t-1"));
        // The sidebar follows the list's selection once the window's reactions have run.
        EXPECT_TRUE(waitUntil([&] {
            return state().sidebarSelection()
                == SidebarSelection{SidebarSelection::Kind::Transcript, *list.selectedTranscriptId()};
        }));
        ASSERT_TRUE(state().pendingSourcePlayback().has_value());
        // The citation's start is in milliseconds and playback takes seconds: 4,000 becomes 4.0.
        EXPECT_EQ(state().pendingSourcePlayback()->seconds, 4.0);
    }
}

TEST_F(TranscriptDialogsTest, APendingSortingProposalWaitsForTheLastSheetToClose)
{
    TranscriptListViewModel &list = showLoaded();
    CollectionSortingPresentation &sorting = view->sortingReviewGate()->presentation();
    // Two sheets of different kinds are opened, so closing one of them still leaves a reason to
    // wait.
    panel().rename(list.transcripts().first());
    panel().showDetails(list.transcripts().at(1));
    ASSERT_NE(dialogs().renameSheet(), nullptr);
    ASSERT_NE(dialogs().detailsSheet(), nullptr);

    // The service proposes a collection while both sheets show.
    server.on("GET", "/v1/collection-sorting/pending",
              Reply::json(200, {{"collection_revision", "r-1"},
                                {"proposals",
                                 {{{"id", "p-1"},
                                   {"transcript_uuid", "t-1"},
                                   {"transcript_title", "Title 1"},
                                   {"workspace_uuid", "team-1"},
                                   {"base_collections_revision", 1},
                                   {"existing_collections", nlohmann::json::array()},
                                   {"proposed_collections", {{{"uuid", "c-1"}, {"name", "Plans"}}}}}}}}));
    CollectionSortingController &controller = view->controller()->sortingController();
    await(controller.refresh());
    // The proposal is known to have arrived, so a missing review below means that it is being held
    // back and not that there is nothing to show.
    ASSERT_TRUE(controller.proposal().has_value());
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(sorting.review(), nullptr) << "two sheets show";

    dialogs().renameSheet()->done(QDialog::Rejected);
    // Events run before the check, so a review opened too early by the first closing would have
    // time to appear.
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(sorting.review(), nullptr) << "the details sheet still shows";

    dialogs().detailsSheet()->done(QDialog::Rejected);
    ASSERT_TRUE(waitUntil([&] { return sorting.review() != nullptr; }));
    EXPECT_TRUE(sorting.review()->isVisible());
    EXPECT_EQ(sorting.review()->proposal().transcriptTitle, QStringLiteral("Title 1"));

    // Adding settles the proposal with the service; the same proposal is not asked again.
    server.on("POST", "/v1/collection-sorting/{id}/resolve", Reply::json(200, {{"status", "applied"}}));
    sorting.review()->panel()->addButton()->click();
    // The route is registered with an {id} pattern, but the record is asked for the concrete path,
    // which shows that p-1 was the proposal resolved.
    ASSERT_TRUE(waitUntil([&] { return !server.requests("POST", "/v1/collection-sorting/p-1/resolve").isEmpty(); }));
    const nlohmann::json body = server.requests("POST", "/v1/collection-sorting/p-1/resolve").first().jsonBody();
    EXPECT_EQ(body.value("action", ""), "apply");
    // The proposed collection c-1 is sent back although the test ticks nothing in the panel.
    EXPECT_EQ(body.value("collection_uuids", nlohmann::json()), nlohmann::json::array({"c-1"}));
    EXPECT_TRUE(waitUntil([&] { return sorting.review() == nullptr; }));
    await(controller.refresh());
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(sorting.review(), nullptr) << "the same proposal is not asked again";
}

TEST_F(TranscriptDialogsTest, EverySheetOfTheWindowHoldsTheSortingReviewBack)
{
    // A state with nothing set permits the review, which shows that each refusal below comes from
    // the one field that was set.
    AccountViewState fresh;
    EXPECT_TRUE(canPresentSortingReview(fresh));
    // One setter for each thing that holds the review back. The values are empty, so a field
    // counts by being set and not by its content. A new sheet that should block the review needs a
    // row here.
    const std::function<void(AccountViewState &)> showing[] = {
        [](AccountViewState &s) { s.setExportSelection(ExportSelection{}); },
        [](AccountViewState &s) { s.setCommandPalettePresented(true); },
        [](AccountViewState &s) { s.setRenamingTranscript(TranscriptSummary{}); },
        [](AccountViewState &s) { s.setCollectionEditorDraft(CollectionEditorDraft{}); },
        [](AccountViewState &s) { s.setTranscriptFeedbackDraft(TranscriptFeedbackDraft{}); },
        [](AccountViewState &s) { s.setTranscriptDetailsDraft(TranscriptDetailsDraft{}); },
        [](AccountViewState &s) { s.setDeleteConfirmationTranscript(TranscriptSummary{}); },
    };
    for (const auto &show : showing) {
        // A new state for each row keeps an earlier setter from causing the refusal.
        AccountViewState state;
        show(state);
        EXPECT_FALSE(canPresentSortingReview(state));
    }
}

TEST_F(TranscriptDialogsTest, TheLibrarysNewCollectionOpensTheEditorWhichCreatesIt)
{
    server.on("POST", "/api/collections",
              Reply::json(200, {{"created", true},
                                {"collections",
                                 {{{"uuid", "c-1"}, {"name", "Plans"}}, {{"uuid", "c-2"}, {"name", "Customers"}}}}}));
    showLoaded();
    panel().openCollectionEditor(std::nullopt);
    auto *editor = qobject_cast<CollectionEditorView *>(dialogs().collectionEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowModality(), Qt::WindowModal);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Create Collection"));
    EXPECT_FALSE(editor->saveButton()->isEnabled()) << "no name yet";
    // A name of blanks alone counts as no name, so the button stays disabled.
    editor->nameField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(editor->saveButton()->isEnabled());

    // The surrounding blanks are allowed in the field but trimmed from the request: " Customers "
    // is sent as "Customers".
    editor->nameField()->setText(QStringLiteral(" Customers "));
    ASSERT_TRUE(editor->saveButton()->isEnabled());
    // The guarded pointer tells when the editor is destroyed; the plain pointer would dangle from
    // then on and is assigned anew further down.
    QPointer<QDialog> alive(editor);
    editor->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !server.requests("POST", "/api/collections").isEmpty(); }));
    const nlohmann::json body = server.requests("POST", "/api/collections").first().jsonBody();
    EXPECT_EQ(body.value("name", ""), "Customers");
    EXPECT_TRUE(waitUntil([&] { return alive.isNull(); })) << "closes once accepted";
    EXPECT_FALSE(state().collectionEditorDraft().has_value());
    // One collection was created, yet the model holds two, the number in the service's reply.
    EXPECT_EQ(view->controller()->collectionsModel().collections().size(), 2);

    // Editing opens on the collection's name, ready to save.
    panel().openCollectionEditor(view->controller()->transcriptsModel().collections().first());
    // This must be a new editor, as the first one was destroyed after saving.
    editor = qobject_cast<CollectionEditorView *>(dialogs().collectionEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Edit Collection"));
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("Plans"));
    EXPECT_TRUE(editor->saveButton()->isEnabled());
}

} // namespace
