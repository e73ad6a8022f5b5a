// Screenshots of the signed-in window's toolbar and command palette as a user sees them: run
// under Xvfb against the stand-in service, kept in the folder named by QUENDEL_SCREENSHOT_DIR
// (the build folder's "screenshots").

#include "../recording/hud/hudtestsupport.h"
#include "recording/hud/recordingactivitybar.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "ui/navigation/updatenoticesource.h"
#include "ui/navigation/workspacecommandpalette.h"
#include "ui/navigation/workspaceshellstate.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"
#include "window/accountwindowtoolbar.h"
#include "window/commandpalettepresenter.h"
#include "window/recordtoolbarbutton.h"
#include "window/updatenoticeoverlay.h"
#include "windowfixture.h"
#include "screenshotfolder.h"

#include <QDir>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

QString screenshotPath(const QString &name)
{
    return quendel::test::screenshotFolder() + QLatin1Char('/') + name;
}

/// The screen where `window` lies, so that dialogs over it are in the picture too.
void saveScreenshot(QWidget &window, const QString &name)
{
    QTest::qWait(300);
    const QRect frame = window.frameGeometry();
    const QPixmap shot = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(screenshotPath(name)));
}

class Notice : public UpdateNoticeSource {
public:
    bool isUpdateNotificationVisible() const override { return visible; }
    QString updateNotificationTitle() const override { return QStringLiteral("New update available!"); }
    QString updateNotificationMessage() const override { return QStringLiteral("Click here to install the update"); }
    void installUpdate() override {}
    bool visible = false;
};

class WindowScreenshots : public WindowFixture {};

TEST_F(WindowScreenshots, ToolbarIdleAndRecordingAndThePalette)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    HUDModels models;
    const auto recording = models.makeViewModel();
    Notice notice;
    QMainWindow window;
    auto *view = new AccountView(tokens, *client, *store, server.serviceHosts(), *settings, [] {});
    view->setRecordingModel(recording.get());
    QObject::connect(view, &AccountView::toolbarCreated, &window, [&](QToolBar *bar) { window.addToolBar(bar); });
    new UpdateNoticeOverlay(notice, view);
    window.setCentralWidget(view);
    window.resize(1280, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TranscriptListViewModel &list = view->controller()->transcriptsModel();
    ASSERT_TRUE(waitUntil([&] { return !list.transcripts().isEmpty(); }));
    view->controller()->state().setSidebarSelection(
        SidebarSelection{SidebarSelection::Kind::Transcript, list.transcripts().first().recordId});
    list.selectTranscript(list.transcripts().first(), false);
    ASSERT_TRUE(waitUntil([&] { return view->controller()->hasLoadedDetail(); }));
    saveScreenshot(window, QStringLiteral("window-toolbar-idle.png"));

    view->toolbar()->recordButton()->click();
    ASSERT_TRUE(waitUntil([&] { return recording->isRecording() && !recording->isBusy(); }));
    models.clock.advance(5min + 7s);
    ASSERT_TRUE(waitUntil([&] { return view->toolbar()->recordButton()->title() == QStringLiteral("Stop 05:07"); }));
    notice.visible = true;
    Q_EMIT notice.updateNotificationChanged();
    saveScreenshot(window, QStringLiteral("window-toolbar-recording.png"));

    view->controller()->shellState().openCommandPalette();
    ASSERT_NE(view->palettePresenter()->palette(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->palettePresenter()->palette()));
    saveScreenshot(window, QStringLiteral("window-palette.png"));
    view->palettePresenter()->palette()->reject();

    delete view;
    processEventsFor(50ms);
}

} // namespace
