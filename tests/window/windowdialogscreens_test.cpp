// On a real X server: the delete confirmation and the collection editor over the signed-in window.
// The screenshots stay in QUENDEL_SCREENSHOT_DIR (the build folder's "screenshots").

#include "collections/collectioneditorview.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"
#include "window/transcriptdialogs.h"
#include "windowfixture.h"
#include "screenshotfolder.h"

#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;

namespace {

QString screenshotPath(const QString &name)
{
    return quendel::test::screenshotFolder() + QLatin1Char('/') + name;
}

/// The screen under `window`, with whatever stands over it, as the X server shows it.
void saveScreenshot(QWidget &window, const QString &name)
{
    // Gives the window and its dialog time to be painted before the screen is read.
    processEventsFor(std::chrono::milliseconds(300));
    const QRect area(window.mapToGlobal(QPoint()), window.size());
    // Window id 0 means the whole screen, cut to the area. A dialog is a window of its own, so
    // grabbing only the widget would leave it out.
    const QPixmap shot = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(screenshotPath(name))) << name.toStdString();
}

class WindowDialogScreensTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        view = std::make_unique<AccountView>(tokens, *client, *store, server.serviceHosts(), *settings, [] {});
        view->resize(1100, 720);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Both halves are needed: before the first list request the model is not loading either,
        // so the second half alone could pass too early.
        ASSERT_TRUE(waitUntil([&] { return listRequests() > 0 && !view->controller()->transcriptsModel().isLoading(); }));
    }

    void TearDown() override
    {
        // The view goes first, then the event loop runs briefly, so that what it left queued is
        // delivered while the client and the server still exist.
        view.reset();
        processEventsFor(std::chrono::milliseconds(20));
    }

    std::unique_ptr<AccountView> view;
};

TEST_F(WindowDialogScreensTest, DeleteConfirmation)
{
    const TranscriptListViewModel &list = view->controller()->transcriptsModel();
    // The fixture's library holds two transcripts, so the loaded list has a first one. The request
    // returns with the dialog open, which lets the test go on to photograph it.
    view->libraryPanel()->requestDelete(list.transcripts().first());
    QMessageBox *alert = view->dialogs()->deleteConfirmation();
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
    saveScreenshot(*view, QStringLiteral("window-dialog-delete-confirmation.png"));
}

TEST_F(WindowDialogScreensTest, CollectionEditor)
{
    view->libraryPanel()->openCollectionEditor(std::nullopt);
    // The cast gives null for a missing dialog and for one of another type, so the next check
    // covers both.
    auto *editor = qobject_cast<CollectionEditorView *>(view->dialogs()->collectionEditor());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    editor->nameField()->setText(QStringLiteral("Customers"));
    saveScreenshot(*view, QStringLiteral("window-dialog-collection-editor.png"));
}

} // namespace
