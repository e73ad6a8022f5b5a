// Exporting a transcript the user's way, in the running application against the stand-in's demo:
// the reader header's Share and More menus and the library row's context menu open the export
// sheet; a Markdown export is saved where the user chose in the file dialog; a Google Docs export
// is confirmed on its setup page in the browser and comes back through the completion link; an
// export under way survives a restart. Under a real X server the sheet is photographed.

#include "shelljourney.h"

#include "account/workspaceswitcherrow.h"
#include "account/workspaceswitcherview.h"
#include "app/mainwindow.h"
#include "app/quendelapp.h"
#include "export/exportdestinationbutton.h"
#include "export/exportdownload.h"
#include "export/transcriptexportpanel.h"
#include "export/transcriptexportsheet.h"
#include "screenshotfolder.h"
#include "standin/reply.h"
#include "testsupport.h"
#include "windowclick.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/librarypanel/librarypanelmodel.h"
#include "transcripts/librarypanel/librarypanelview.h"
#include "ui/design/theme.h"
#include "ui/design/workspaceactionbutton.h"
#include "windowclick.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;

namespace quendel::test {
namespace {

class ExportJourney : public ShellJourney {
protected:
    TranscriptListViewModel &list() { return accountView()->controller()->transcriptsModel(); }

    TranscriptExportSheet *sheet() const
    {
        return qobject_cast<TranscriptExportSheet *>(visibleWindow(QStringLiteral("TranscriptExportSheet")));
    }

    /// Waits for the sheet and its start-up work.
    TranscriptExportSheet *waitForSheet()
    {
        TranscriptExportSheet *shown = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (shown = sheet()) && shown->isPrepared(); }));
        return shown;
    }

    /// Chooses `destination` in the "Export" submenu of the open menu `menu`, with clicks.
    static void exportFrom(QMenu *menu, TranscriptExportDestination destination)
    {
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        QAction *exports = menu->findChild<QAction *>(QStringLiteral("export"));
        ASSERT_NE(exports, nullptr);
        ASSERT_NE(exports->menu(), nullptr);
        clickInWindow(menu, Qt::LeftButton, {}, menu->actionGeometry(exports).center());
        QMenu *submenu = exports->menu();
        ASSERT_TRUE(waitUntil([&] { return submenu->isVisible(); }));
        QAction *entry = submenu->findChild<QAction *>(transcriptExportDestinationRawValue(destination));
        ASSERT_NE(entry, nullptr);
        clickInWindow(submenu, Qt::LeftButton, {}, submenu->actionGeometry(entry).center());
    }

    /// Chooses the workspace `name` in the sidebar's switcher, with clicks.
    void chooseWorkspace(const QString &name)
    {
        auto *switcher = accountView()->findChild<WorkspaceSwitcherView *>(QStringLiteral("sidebarWorkspaceSwitcher"));
        ASSERT_NE(switcher, nullptr);
        ASSERT_TRUE(waitUntil([&] { return switcher->isEnabled(); }));
        clickInWindow(switcher);
        ASSERT_TRUE(waitUntil([&] { return switcher->isPopoverPresented(); }));
        WorkspaceSwitcherRow *row = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (WorkspaceSwitcherRow *candidate : switcher->popover()->findChildren<WorkspaceSwitcherRow *>())
                if (candidate->text() == name && candidate->isVisible())
                    row = candidate;
            return row != nullptr;
        }));
        clickInWindow(row);
        ASSERT_TRUE(waitUntil([&] { return switcher->currentWorkspaceName() == name; }));
    }

    /// Another workspace and back, as a user who looks elsewhere and returns.
    void switchWorkspaceAndBack()
    {
        auto *switcher = accountView()->findChild<WorkspaceSwitcherView *>(QStringLiteral("sidebarWorkspaceSwitcher"));
        ASSERT_NE(switcher, nullptr);
        const QString home = switcher->currentWorkspaceName();
        ASSERT_NO_FATAL_FAILURE(chooseWorkspace(QStringLiteral("Tarnelo Research")));
        ASSERT_NO_FATAL_FAILURE(chooseWorkspace(home));
    }

    /// Chooses `destination` in the reader header's More menu, opened with a click.
    void exportFromMoreMenu(TranscriptExportDestination destination)
    {
        auto *more = qobject_cast<QToolButton *>(visibleWidget(QStringLiteral("HeaderMoreButton")));
        ASSERT_NE(more, nullptr);
        ASSERT_TRUE(clickOpeningMenu(more, [&](QMenu *menu) { exportFrom(menu, destination); }));
    }

    void clickPrimary(TranscriptExportSheet *shown)
    {
        WorkspaceActionButton *primary = shown->panel()->primaryButton();
        ASSERT_TRUE(primary->isVisible() && primary->isEnabled()) << primary->text().toStdString();
        clickInWindow(primary);
    }

    /// Confirms on the setup page as the user does in the browser; the page sends the browser on
    /// to the completion link, which the second launch forwards to this instance.
    void confirmInBrowser(const QUrl &page)
    {
        QNetworkAccessManager browser;
        QNetworkRequest request(QUrl(page.toString() + QStringLiteral("/confirm")));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = browser.post(request, QByteArray());
        ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        const QUrl next = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        delete reply;
        ASSERT_EQ(next, QUrl(QStringLiteral("quendel-export://complete")));
        app().handleActivation({next.toString()});
    }

    void photograph(QWidget *shown, const QString &name)
    {
        processEventsFor(300ms);
        EXPECT_TRUE(shown->grab().save(screenshotFolder() + QStringLiteral("/journey-export-") + name + QStringLiteral(".png")));
    }

    /// The exports the stand-in started, by destination.
    QStringList postedDestinations()
    {
        QStringList destinations;
        for (const auto &request : server().requests("POST", "/v1/transcript/{id}/export"))
            destinations << QString::fromStdString(request.jsonBody()["destination"].get<std::string>());
        return destinations;
    }
};

TEST_F(ExportJourney, ShareAndTheMoreMenuOpenTheSheetAndAMarkdownFileIsSavedWhereTheUserChose)
{
    ASSERT_NO_FATAL_FAILURE(openFirstTranscript());
    click(QStringLiteral("HeaderShareButton"));
    TranscriptExportSheet *shown = waitForSheet();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->panel()->destinationButton(TranscriptExportDestination::Pdf)->isChecked());
    EXPECT_EQ(shown->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(shown->findChildren<QLabel *>(QStringLiteral("exportUnavailable")).isEmpty());
    clickInWindow(shown->panel()->secondaryButton());
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));

    ASSERT_NO_FATAL_FAILURE(exportFromMoreMenu(TranscriptExportDestination::Markdown));
    shown = waitForSheet();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->destination(), TranscriptExportDestination::Markdown);
    ASSERT_NO_FATAL_FAILURE(clickPrimary(shown));
    ASSERT_TRUE(waitUntil([&] { return shown->message() == QStringLiteral("Export ready."); }, 30s));
    EXPECT_EQ(postedDestinations(), QStringList{QStringLiteral("markdown")});
    EXPECT_EQ(shown->panel()->primaryButton()->text(), QStringLiteral("Save file…"));

    QTemporaryDir folder;
    ASSERT_NO_FATAL_FAILURE(clickPrimary(shown));
    QFileDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = qobject_cast<QFileDialog *>(visibleWidget(QStringLiteral("exportSaveDialog")))); }));
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Weekly product sync.md"));
    dialog->setDirectory(folder.path());
    // The user types a name without its extension and presses Save: the file keeps its type.
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("sync"));
    clickInWindow(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save));
    ASSERT_TRUE(waitUntil([&] { return !shown->isDelivering(); }));
    EXPECT_FALSE(shown->messageIsError()) << shown->message().toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("sync.md")});
    const QString chosen = folder.filePath(QStringLiteral("sync.md"));
    EXPECT_TRUE(readFile(chosen).startsWith("# Weekly product sync\n\n## ")) << readFile(chosen).toStdString();
    EXPECT_EQ(server().requests("GET", "/export-files/{job}/{name}").size(), 1);
}

TEST_F(ExportJourney, WithoutADocumentsFolderTheFileIsSavedInTheHomeFolderAndTheSheetSaysWhere)
{
    // A home without Documents: the dialog opened in the process's working folder and saved there.
    QTemporaryDir home;
    const QByteArray realHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", realHome); });
    ASSERT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("Documents"))));

    ASSERT_NO_FATAL_FAILURE(openFirstTranscript());
    ASSERT_NO_FATAL_FAILURE(exportFromMoreMenu(TranscriptExportDestination::Markdown));
    TranscriptExportSheet *shown = waitForSheet();
    ASSERT_NE(shown, nullptr);
    ASSERT_NO_FATAL_FAILURE(clickPrimary(shown));
    ASSERT_TRUE(waitUntil([&] { return shown->message() == QStringLiteral("Export ready."); }, 30s));
    ASSERT_NO_FATAL_FAILURE(clickPrimary(shown));
    QFileDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = qobject_cast<QFileDialog *>(visibleWidget(QStringLiteral("exportSaveDialog")))); }));
    clickInWindow(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save));
    ASSERT_TRUE(waitUntil([&] { return !shown->isDelivering(); }));
    const QString saved = home.filePath(QStringLiteral("Weekly product sync.md"));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{QStringLiteral("Weekly product sync.md")});
    EXPECT_TRUE(readFile(saved).startsWith("# Weekly product sync\n"));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("Weekly product sync.md"))));
    EXPECT_FALSE(shown->messageIsError());
    EXPECT_EQ(shown->message(), QStringLiteral("Saved to ") + saved + QLatin1Char('.'));
}

TEST_F(ExportJourney, AGoogleDocsExportFromTheLibraryRowIsConfirmedInTheBrowserAndOpens)
{
    auto *rows = accountView()->findChild<LibraryPanelView *>();
    ASSERT_NE(rows, nullptr);
    // The first transcript's row: the list starts with section headings, which have no menu.
    const int transcriptRow = static_cast<LibraryPanelModel *>(rows->model())->rowOf(LibraryPanelItemKind::TranscriptRow);
    ASSERT_GE(transcriptRow, 0);
    rows->scrollTo(rows->model()->index(transcriptRow, 0));
    const QRect row = rows->visualRect(rows->model()->index(transcriptRow, 0));
    ASSERT_TRUE(clickOpeningMenu(
        rows->viewport(), [](QMenu *menu) { exportFrom(menu, TranscriptExportDestination::GoogleDocs); },
        Qt::RightButton, row.center()));

    TranscriptExportSheet *shown = waitForSheet();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !shown->panel()->connectionLines().isEmpty() && shown->connections().size() == 2; }));
    EXPECT_EQ(shown->panel()->connectionLines().first(), QStringLiteral("ada@example.invalid"));
    EXPECT_EQ(shown->panel()->primaryButton()->text(), QStringLiteral("Continue"));
    const int opened = browser().opened;
    ASSERT_NO_FATAL_FAILURE(clickPrimary(shown));
    ASSERT_TRUE(waitUntil([&] { return browser().opened == opened + 1; }));
    const QUrl page = browser().addresses.last();
    EXPECT_TRUE(page.path().startsWith(QStringLiteral("/export-setup/")));
    EXPECT_EQ(shown->panel()->primaryButton()->text(), QStringLiteral("Continue in browser"));
    EXPECT_EQ(shown->message(), QStringLiteral("Choose a location and confirm the export in your browser."));

    ASSERT_NO_FATAL_FAILURE(confirmInBrowser(page));
    ASSERT_TRUE(waitUntil([&] { return shown->message() == QStringLiteral("Export ready."); }, 30s));
    EXPECT_EQ(shown->panel()->primaryButton()->text(), QStringLiteral("Open document"));
    ASSERT_NO_FATAL_FAILURE(clickPrimary(shown));
    ASSERT_TRUE(waitUntil([&] { return browser().opened == opened + 2; }));
    EXPECT_TRUE(browser().addresses.last().path().startsWith(QStringLiteral("/export-documents/")));
    EXPECT_EQ(server().requests("POST", "/v1/export/setup-sessions").size(), 1);
}

TEST_F(ExportJourney, AnEmailExportIsSentToTheAccountsAddress)
{
    ASSERT_NO_FATAL_FAILURE(openFirstTranscript());
    const int opened = browser().opened;
    ASSERT_NO_FATAL_FAILURE(exportFromMoreMenu(TranscriptExportDestination::Email));
    TranscriptExportSheet *shown = waitForSheet();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->destination(), TranscriptExportDestination::Email);
    ASSERT_NO_FATAL_FAILURE(clickPrimary(shown));
    ASSERT_TRUE(waitUntil([&] { return shown->message() == QStringLiteral("Export sent to your account email."); }, 30s))
        << shown->message().toStdString();
    EXPECT_FALSE(shown->messageIsError());
    EXPECT_EQ(postedDestinations(), QStringList{QStringLiteral("email")});
    EXPECT_EQ(browser().opened, opened) << "an e-mail export opens nothing";
}

TEST_F(ExportJourney, ANotionExportIsConfirmedInTheBrowserAtTheServicesAddressAndOpens)
{
    ASSERT_NO_FATAL_FAILURE(openFirstTranscript());
    ASSERT_NO_FATAL_FAILURE(exportFromMoreMenu(TranscriptExportDestination::Notion));
    TranscriptExportSheet *shown = waitForSheet();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->destination(), TranscriptExportDestination::Notion);
    ASSERT_TRUE(waitUntil([&] { return shown->connections().size() == 2; }));
    const int opened = browser().opened;
    ASSERT_NO_FATAL_FAILURE(clickPrimary(shown));
    ASSERT_TRUE(waitUntil([&] { return browser().opened == opened + 1; }));
    const QUrl page = browser().addresses.last();
    const QUrl service = server().baseUrl();
    EXPECT_EQ(page.host(), service.host());
    EXPECT_EQ(page.port(), service.port());
    EXPECT_TRUE(page.path().startsWith(QStringLiteral("/export-setup/"))) << page.toString().toStdString();
    const auto sessions = server().requests("POST", "/v1/export/setup-sessions");
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions.first().jsonBody().value("destination", std::string()), "notion");

    ASSERT_NO_FATAL_FAILURE(confirmInBrowser(page));
    ASSERT_TRUE(waitUntil([&] { return shown->message() == QStringLiteral("Export ready."); }, 30s));
    ASSERT_NO_FATAL_FAILURE(clickPrimary(shown));
    ASSERT_TRUE(waitUntil([&] { return browser().opened == opened + 2; }));
    const QUrl document = browser().addresses.last();
    EXPECT_EQ(document.host(), service.host());
    EXPECT_EQ(document.port(), service.port());
    EXPECT_TRUE(document.path().startsWith(QStringLiteral("/export-documents/")));
}

TEST_F(ExportJourney, AFailedExportTheUserClosedStaysClosed)
{
    const auto failing = server().on("GET", "/v1/job/{id}", standin::Reply::json(503, {{"message", "Busy, try later"}}));
    ASSERT_NO_FATAL_FAILURE(openFirstTranscript());
    click(QStringLiteral("HeaderShareButton"));
    TranscriptExportSheet *shown = waitForSheet();
    ASSERT_NE(shown, nullptr);
    ASSERT_NO_FATAL_FAILURE(clickPrimary(shown));
    ASSERT_TRUE(waitUntil([&] { return shown->message() == QStringLiteral("Busy, try later"); }));
    clickInWindow(shown->panel()->secondaryButton());
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
    server().removeRoute(failing);

    // The window is left and comes back, and the workspace list moves on meanwhile: the failure
    // the user closed is not offered again, and the focus stays where the user left it.
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NO_FATAL_FAILURE(switchWorkspaceAndBack());
    app().mainWindow()->activateWindow();
    processEventsFor(1500ms);
    EXPECT_EQ(sheet(), nullptr) << "the closed export opened again";
    if (focused) {
        EXPECT_EQ(QApplication::focusWidget(), focused);
    }
}

TEST_F(ExportJourney, AnExportUnderWayIsOfferedAgainAfterARestartAndFinishes)
{
    // The service stumbles on the job: the export stays under way.
    const auto failing = server().on("GET", "/v1/job/{id}", standin::Reply::json(503, {{"message", "Busy, try later"}}));
    ASSERT_NO_FATAL_FAILURE(openFirstTranscript());
    click(QStringLiteral("HeaderShareButton"));
    TranscriptExportSheet *shown = waitForSheet();
    ASSERT_NE(shown, nullptr);
    ASSERT_NO_FATAL_FAILURE(clickPrimary(shown));
    ASSERT_TRUE(waitUntil([&] { return shown->message() == QStringLiteral("Busy, try later"); }));
    EXPECT_EQ(shown->panel()->primaryButton()->text(), QStringLiteral("Resume export"));
    EXPECT_EQ(shown->panel()->secondaryButton()->text(), QStringLiteral("Close"));
    server().removeRoute(failing);

    ASSERT_NO_FATAL_FAILURE(restartApplication());
    shown = waitForSheet();
    ASSERT_NE(shown, nullptr) << "the window offers the export again by itself";
    EXPECT_EQ(shown->destination(), TranscriptExportDestination::Pdf);
    ASSERT_TRUE(waitUntil([&] { return shown->message() == QStringLiteral("Export ready."); }, 30s));
    EXPECT_EQ(postedDestinations(), QStringList{QStringLiteral("pdf")}) << "resumed, not submitted again";
    clickInWindow(shown->panel()->secondaryButton());
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));

    // Nothing is offered at the next start.
    ASSERT_NO_FATAL_FAILURE(restartApplication());
    processEventsFor(1s);
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(ExportJourney, AnExportFileThatNeverEndsStopsAtTheLimitAndTheSheetSaysSo)
{
    server().on("GET", "/export-files/{job}/{name}", standin::Reply::endless("%PDF-1.4 endless "));
    ASSERT_NO_FATAL_FAILURE(openFirstTranscript());
    click(QStringLiteral("HeaderShareButton"));
    TranscriptExportSheet *shown = waitForSheet();
    ASSERT_NE(shown, nullptr);
    clickInWindow(shown->panel()->primaryButton());
    ASSERT_TRUE(waitUntil([&] { return shown->message() == QStringLiteral("Export ready."); }, 30s));
    ASSERT_EQ(shown->panel()->primaryButton()->text(), QStringLiteral("Save file…"));

    clickInWindow(shown->panel()->primaryButton());
    ASSERT_TRUE(waitUntil([&] { return !shown->isDelivering(); }, 60s));
    const QString limitText = QStringLiteral("The exported file is larger than 128 MB, so it was not downloaded.");
    EXPECT_TRUE(shown->messageIsError());
    EXPECT_TRUE(shown->panel()->messageLabel()->isVisible());
    EXPECT_EQ(shown->panel()->messageLabel()->text(), limitText);
    EXPECT_EQ(visibleWidget(QStringLiteral("exportSaveDialog")), nullptr) << "nothing is offered for saving";
    EXPECT_TRUE(QDir(ExportDownload::temporaryFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ExportJourney, ExportSheetScreenshots)
{
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "photographed under a real X server (journey_screens)";
    AppearanceProvider &appearance = Theme::shared().appearance();
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        const QString suffix = scheme == ColorScheme::Dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        appearance.setColorScheme(scheme);
        ASSERT_NO_FATAL_FAILURE(openFirstTranscript());
        // Under X a click into the More menu's submenu does not reach it from a test; these pictures
        // choose the entry through the menu's actions (the other journeys click it offscreen).
        auto *more = qobject_cast<QToolButton *>(visibleWidget(QStringLiteral("HeaderMoreButton")));
        ASSERT_NE(more, nullptr);
        Q_EMIT more->menu()->aboutToShow();
        QAction *exports = more->menu()->findChild<QAction *>(QStringLiteral("export"));
        ASSERT_TRUE(exports && exports->menu());
        QAction *entry = exports->menu()->findChild<QAction *>(
            transcriptExportDestinationRawValue(TranscriptExportDestination::GoogleDocs));
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        TranscriptExportSheet *shown = waitForSheet();
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(waitUntil([&] { return shown->connections().size() == 2; }));
        photograph(shown, QStringLiteral("choosing") + suffix);
        ASSERT_NO_FATAL_FAILURE(clickPrimary(shown));
        ASSERT_TRUE(waitUntil([&] { return shown->setupURL().has_value(); }));
        photograph(shown, QStringLiteral("browser") + suffix);
        ASSERT_NO_FATAL_FAILURE(confirmInBrowser(*shown->setupURL()));
        ASSERT_TRUE(waitUntil([&] { return shown->result().has_value(); }, 30s));
        photograph(shown, QStringLiteral("complete") + suffix);
        // The window with the sheet over it.
        const QRect area = app().mainWindow()->frameGeometry();
        EXPECT_TRUE(app().mainWindow()->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                        .save(screenshotFolder() + QStringLiteral("/journey-export-window") + suffix + QStringLiteral(".png")));
        clickInWindow(shown->panel()->secondaryButton());
        ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
    }
    appearance.setColorScheme(std::nullopt);
}

} // namespace
} // namespace quendel::test
