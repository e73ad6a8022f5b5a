#pragma once

#include "app/mainwindow.h"
#include "app/quendelapp.h"
#include "browserhandler.h"
#include "calendar/calendartoolbarbutton.h"
#include "calendar/calendartoolbarpopover.h"
#include "calendar/calendarview.h"
#include "recording/flow/recordingviewmodel.h"
#include "recording/recordingdestination.h"
#include "session/authmanager.h"
#include "session/views/authrootview.h"
#include "session/views/loginview.h"
#include "standin/demoroutes.h"
#include "standin/standinserver.h"
#include "transcripts/librarypanel/librarypanelmodel.h"
#include "transcripts/librarypanel/librarypanelview.h"
#include "ui/design/theme.h"
#include "window/accountview.h"
#include "window/accountwindowtoolbar.h"
#include "windowclick.h"
#include "testsupport.h"

#include <QDesktopServices>
#include <QDir>
#include <QPushButton>
#include <memory>
#include <utility>

namespace quendel::test {

/// Serves the demo answers and points the application's hosts at `server`.
inline void pointApplicationAt(standin::StandinServer &server)
{
    standin::installDemoRoutes(server);
    const QByteArray address = server.baseUrl().toString().toUtf8();
    for (const char *variable : {"QUENDEL_API_HOST", "QUENDEL_WEB_HOST", "QUENDEL_APP_HOST", "QUENDEL_AUDIO_HOST", "QUENDEL_CHAT_HOST"})
        qputenv(variable, address);
    qputenv("QUENDEL_CRASH_REPORT_URL", address + "/crash-reports");
    qputenv("QUENDEL_BILLING_LINK_HOSTS", "127.0.0.1:" + QByteArray::number(server.baseUrl().port()));
}

/// Ends `app`: a recording still running is cancelled first, so it leaves no take behind.
inline void closeApplication(std::unique_ptr<QuendelApp> &app)
{
    if (!app)
        return;
    RecordingViewModel &model = app->recordingModel();
    if (model.hudState() != RecordingHUDState::Idle && !model.isBusy())
        await(model.cancel());
    app.reset();
}

/// Ends `app` and leaves what a journey changed as the next one expects it: the light scheme, and
/// no recordings.
inline void endJourney(std::unique_ptr<QuendelApp> &app)
{
    closeApplication(app);
    Theme::shared().appearance().setColorScheme(ColorScheme::Light);
    processEventsFor(std::chrono::milliseconds(50));
    QDir(recordingsFolderPath()).removeRecursively();
}

/// Signs `app`'s shown main window in through the browser hand-off, `browser` playing the browser.
inline bool signIn(QuendelApp &app, BrowserHandler &browser)
{
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    AuthRootView *root = app.mainWindow()->rootView();
    if (!waitUntil([&] { return !root->isRestoring(); }))
        return false;
    if (!app.authManager().isAuthenticated()) {
        auto *login = root->findChild<LoginView *>();
        if (!login || !waitUntil([&] { return login->signInButton()->isVisible(); }))
            return false;
        clickInWindow(login->signInButton());
    }
    const bool signedIn = waitUntil([&] { return app.authManager().isAuthenticated(); });
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    return signedIn;
}

/// Clicks the library row of the transcript `recordId` in `view`'s sidebar, scrolled into view
/// first as a user would; false when the library lists no such row.
inline bool clickLibraryRow(AccountView &view, const QString &recordId)
{
    auto *rows = view.findChild<LibraryPanelView *>();
    auto *model = rows ? static_cast<LibraryPanelModel *>(rows->model()) : nullptr;
    if (!model || model->rowOfTranscript(recordId) < 0)
        return false;
    // Rows above it may still arrive (the collections load after the first page): the row is
    // clicked once it stays where it is.
    QRect shown;
    const bool settled = waitUntil([&] {
        const int row = model->rowOfTranscript(recordId);
        if (row < 0 || model->rowOf(LibraryPanelItemKind::CollectionsProgress) >= 0)
            return false;
        const QModelIndex index = model->index(row, 0);
        rows->scrollTo(index);
        const QRect now = rows->visualRect(index);
        return std::exchange(shown, now) == now;
    });
    if (!settled)
        return false;
    clickInWindow(rows->viewport(), Qt::LeftButton, {}, shown.center());
    return true;
}

/// Opens the calendar screen as a user does: the toolbar's calendar button, then "Open Calendar" in
/// its popover. Null when either does not come.
inline CalendarView *openCalendarFromToolbar(AccountView &view)
{
    CalendarToolbarButton *button = nullptr;
    if (!waitUntil([&] { return view.toolbar() && (button = view.toolbar()->calendarButton()); }))
        return nullptr;
    clickInWindow(button);
    CalendarToolbarPopover *popover = button->popover();
    if (!popover || !waitUntil([&] { return popover->isVisible() && popover->openCalendarButton()->isEnabled(); }))
        return nullptr;
    clickInWindow(popover->openCalendarButton());
    return view.calendarScreen();
}

} // namespace quendel::test
