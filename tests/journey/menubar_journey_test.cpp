// The menu bar's Transcript menu with a transcript open, used as a user does: opened with a click on
// its title and with Alt+T, walked with the arrow keys and the pointer (the row under either
// highlights), and each of its items chosen with a click. Twenty openings later it has been filled
// once per opening, left alone while it showed, and holds no more than after the first.

#include "shelljourney.h"

#include "app/appjourney.h"
#include "menuchanges.h"
#include "peakmemory.h"
#include "screenshotfolder.h"
#include "testsupport.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"
#include "windowclick.h"
#include "windowmanager.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace std::chrono_literals;

namespace quendel::test {
namespace {

QString rowText(const QAction *row)
{
    return row->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
}

class MenuBarJourney : public ShellJourney {
protected:
    TranscriptListViewModel &list() { return accountView()->controller()->transcriptsModel(); }
    QMenu *transcriptMenu()
    {
        for (QAction *title : app().mainWindow()->menuBar()->actions())
            if (title->menu() && title->text().remove(QLatin1Char('&')) == QStringLiteral("Transcript"))
                return title->menu();
        return nullptr;
    }

    /// Clicks the library's first transcript row and waits until the reader shows it.
    void openFirstTranscript()
    {
        const TranscriptSummary first = list().transcripts().first();
        ASSERT_TRUE(clickLibraryRow(*accountView(), first.recordId));
        ASSERT_TRUE(waitUntil([&] { return accountView()->controller()->hasLoadedDetail(); }));
        m_transcript = list().selectedTranscriptSummary()->uuid;
    }

    /// Opens the Transcript menu the way given and checks it was filled once, as it opened.
    QMenu *openMenu(bool withKeyboard)
    {
        QMenu *menu = transcriptMenu();
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return nullptr;
        // The menu holds the items of the window in front: under a window manager the main window
        // takes the front back a moment after a sheet over it closes.
        if (m_frontComesBack) {
            EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == app().mainWindow(); }));
        }
        m_changes = std::make_unique<MenuChanges>(*menu);
        if (withKeyboard)
            QTest::keyClick(app().mainWindow()->windowHandle(), Qt::Key_T, Qt::AltModifier);
        else
            this->menu(QStringLiteral("Transcript"));
        EXPECT_TRUE(waitUntil([&] { return menu->isVisible(); })) << (withKeyboard ? "Alt+T" : "a click on its title");
        EXPECT_GT(menu->actions().size(), 1) << "the open transcript's items";
        EXPECT_EQ(m_changes->added(), menu->actions().size()) << "filled once, as it opened";
        return menu;
    }

    /// Closes the open menu with Escape, as many times as the menu bar keeps the keyboard.
    void closeMenu(QMenu *menu)
    {
        QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
        if (QApplication::focusWidget() == app().mainWindow()->menuBar())
            QTest::keyClick(app().mainWindow()->windowHandle(), Qt::Key_Escape);
        EXPECT_EQ(m_changes->removedWhileShown(), 0) << "nothing was taken out of the shown menu";
        EXPECT_EQ(m_changes->addedWhileShown(), 0) << "nothing was put into the shown menu";
    }

    QAction *row(QMenu *menu, const QString &text) const
    {
        for (QAction *item : menu->actions())
            if (!item->isSeparator() && rowText(item) == text)
                return item;
        return nullptr;
    }

    /// The enabled rows a user can land on, in order.
    static QList<QAction *> enabledRows(QMenu *menu)
    {
        QList<QAction *> rows;
        for (QAction *item : menu->actions())
            if (!item->isSeparator() && item->isEnabled() && item->isVisible())
                rows << item;
        return rows;
    }

    /// Down through every enabled row and the pointer over each: the row highlights and stays so
    /// while the menu shows.
    void walkRows(QMenu *menu)
    {
        const QList<QAction *> rows = enabledRows(menu);
        ASSERT_FALSE(rows.isEmpty());
        // Alt+T highlights the first row itself; a click on the title highlights none.
        if (menu->activeAction() != rows.first())
            QTest::keyClick(menu->windowHandle(), Qt::Key_Down);
        for (int index = 0; index < rows.size(); ++index) {
            ASSERT_EQ(menu->activeAction(), rows.at(index)) << "Down to " << rowText(rows.at(index)).toStdString();
            if (index + 1 < rows.size())
                QTest::keyClick(menu->windowHandle(), Qt::Key_Down);
        }
        // Then the pointer, from the bottom up: it rests where it last clicked, on an upper row, and a
        // menu takes no highlight from a pointer that has not moved.
        QAction *pointed = nullptr;
        for (QAction *item : QList<QAction *>(rows.crbegin(), rows.crend())) {
            if (item->menu())
                continue; // a submenu row opens its menu under the pointer; the items below choose them
            QTest::mouseMove(menu->windowHandle(), menu->actionGeometry(item).center());
            ASSERT_TRUE(waitUntil([&] { return menu->activeAction() == item; })) << "pointer over " << rowText(item).toStdString();
            pointed = item;
        }
        processEventsFor(150ms);
        EXPECT_EQ(menu->activeAction(), pointed) << "the row under the pointer stays highlighted";
    }

    /// Opens the menu and clicks its row `text`.
    void chooseRow(const QString &text, bool withKeyboard = false)
    {
        QMenu *menu = openMenu(withKeyboard);
        ASSERT_NE(menu, nullptr);
        QAction *item = row(menu, text);
        ASSERT_NE(item, nullptr) << "no row " << text.toStdString();
        ASSERT_TRUE(item->isEnabled()) << text.toStdString();
        clickInWindow(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        ASSERT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
        EXPECT_EQ(m_changes->removedWhileShown(), 0);
    }

    /// Opens the menu, then the submenu of row `text` with a click, and clicks its row `entry`.
    void chooseInSubmenu(const QString &text, const QString &entry)
    {
        QMenu *menu = openMenu(false);
        ASSERT_NE(menu, nullptr);
        QAction *item = row(menu, text);
        ASSERT_TRUE(item && item->menu()) << "no submenu " << text.toStdString();
        clickInWindow(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QMenu *submenu = item->menu();
        ASSERT_TRUE(waitUntil([&] { return submenu->isVisible(); })) << text.toStdString();
        EXPECT_EQ(menu->activeAction(), item);
        QAction *chosen = row(submenu, entry);
        ASSERT_NE(chosen, nullptr) << "no " << entry.toStdString() << " in " << text.toStdString();
        clickInWindow(submenu, Qt::LeftButton, {}, submenu->actionGeometry(chosen).center());
        ASSERT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
        EXPECT_EQ(m_changes->removedWhileShown(), 0);
    }

    /// Waits for the sheet named `name` and closes it with Escape, as its Cancel does; with
    /// `reactivate` false the front stays where the closed sheet left it.
    void dismissSheet(const QString &name, bool reactivate = true)
    {
        QWidget *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = visibleWindow(name)) != nullptr; })) << name.toStdString() << " did not open";
        QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return visibleWindow(name) == nullptr; })) << name.toStdString() << " stays";
        if (!reactivate)
            return;
        // A desktop's window manager hands the front back to the main window; without one, the test does.
        app().mainWindow()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app().mainWindow()));
    }

    /// The transcript actions the stand-in received ("star", "archive" …).
    QStringList sentActions()
    {
        QStringList actions;
        for (const auto &request : server().requests("POST", "/v1/transcript/{id}/action"))
            actions << QString::fromStdString(request.jsonBody().value("action", std::string()));
        return actions;
    }

    /// Twenty openings, by click and by Alt+T in turn, each walked with the keys and the pointer and
    /// closed, then "Details" chosen, whose sheet takes the front while its click is still running.
    void twentyOpenings()
    {
        ASSERT_NO_FATAL_FAILURE(openFirstTranscript());
        QMenu *menu = transcriptMenu();
        ASSERT_NE(menu, nullptr);
        const auto objectsHeld = [menu] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return menu->findChildren<QObject *>().size();
        };
        qsizetype heldAfterFirst = 0;
        qint64 memoryAfterFirst = 0;

        for (int opening = 0; opening < 20; ++opening) {
            SCOPED_TRACE("opening " + std::to_string(opening + 1));
            const bool withKeyboard = opening % 2 == 1;
            ASSERT_NE(openMenu(withKeyboard), nullptr);
            ASSERT_NO_FATAL_FAILURE(walkRows(menu));
            ASSERT_NO_FATAL_FAILURE(closeMenu(menu));
            // Closed, it holds this opening's rows: the earlier ones', submenus too, are gone.
            if (opening == 0) {
                heldAfterFirst = objectsHeld();
                resetPeakMemory();
                memoryAfterFirst = peakMemoryBytes();
            } else {
                EXPECT_EQ(objectsHeld(), heldAfterFirst);
            }
            ASSERT_NO_FATAL_FAILURE(chooseRow(QStringLiteral("Details"), withKeyboard));
            ASSERT_NO_FATAL_FAILURE(dismissSheet(QStringLiteral("transcriptDetailsSheet")));
        }
        EXPECT_LT(peakMemoryBytes() - memoryAfterFirst, peakMemoryBound(qint64(48) << 20)) << "the process grew while the menu opened";
    }

    QString m_transcript;
    std::unique_ptr<MenuChanges> m_changes;
    // Under a window manager the main window takes the front back a moment after a sheet closes;
    // with none (and no journey step giving it back) nothing does.
    bool m_frontComesBack = true;
};

TEST_F(MenuBarJourney, TheTranscriptMenuOpensWalksAndKeepsItsRowsThroughTwentyOpenings)
{
    twentyOpenings();
}

// The same on X under a window manager, where the menu is a popup of its own that takes the pointer
// and the keyboard.
TEST_F(MenuBarJourney, TheTranscriptMenuThroughTwentyOpeningsUnderAWindowManager)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "run on X (journey_window_manager)";
    WindowManager windowManager;
    ASSERT_TRUE(windowManager.isRunning());
    app().mainWindow()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app().mainWindow()));
    twentyOpenings();
}

// On X with no window manager nothing hands the front back once a sheet closes: the Transcript menu
// still opens by a click on its title, with the open transcript's items, again and again.
TEST_F(MenuBarJourney, TheTranscriptMenuOpensAgainAfterDetailsWithoutAWindowManager)
{
    m_frontComesBack = false;
    ASSERT_NO_FATAL_FAILURE(openFirstTranscript());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        ASSERT_NO_FATAL_FAILURE(chooseRow(QStringLiteral("Details")));
        ASSERT_NO_FATAL_FAILURE(dismissSheet(QStringLiteral("transcriptDetailsSheet"), false));
        QMenu *menu = openMenu(false);
        ASSERT_NE(menu, nullptr);
        EXPECT_NE(row(menu, QStringLiteral("Details")), nullptr) << "the open transcript's items";
        ASSERT_NO_FATAL_FAILURE(closeMenu(menu));
    }
}

TEST_F(MenuBarJourney, EachItemOfTheTranscriptMenuDoesItsThing)
{
    ASSERT_NO_FATAL_FAILURE(openFirstTranscript());

    ASSERT_NO_FATAL_FAILURE(chooseRow(QStringLiteral("Details")));
    ASSERT_NO_FATAL_FAILURE(dismissSheet(QStringLiteral("transcriptDetailsSheet")));

    ASSERT_NO_FATAL_FAILURE(chooseRow(QStringLiteral("Open in browser"), true));
    ASSERT_TRUE(waitUntil([&] { return !browser().addresses.isEmpty(); }));
    EXPECT_TRUE(browser().addresses.last().toString().contains(m_transcript)) << browser().addresses.last().toString().toStdString();

    ASSERT_NO_FATAL_FAILURE(chooseRow(QStringLiteral("Rename")));
    ASSERT_NO_FATAL_FAILURE(dismissSheet(QStringLiteral("renameTextSheet")));

    const bool starred = list().selectedTranscriptSummary()->isStarred;
    ASSERT_NO_FATAL_FAILURE(chooseRow(starred ? QStringLiteral("Unstar") : QStringLiteral("Star")));
    EXPECT_TRUE(waitUntil([&] { return sentActions().contains(starred ? QStringLiteral("unstar") : QStringLiteral("star")); }));

    ASSERT_NO_FATAL_FAILURE(chooseInSubmenu(QStringLiteral("Share"), QStringLiteral("Copy link")));
    EXPECT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text().contains(m_transcript); }))
        << QGuiApplication::clipboard()->text().toStdString();

    ASSERT_NO_FATAL_FAILURE(chooseInSubmenu(QStringLiteral("Export"), QStringLiteral("PDF")));
    ASSERT_NO_FATAL_FAILURE(dismissSheet(QStringLiteral("TranscriptExportSheet")));

    ASSERT_NO_FATAL_FAILURE(chooseRow(QStringLiteral("Delete")));
    ASSERT_NO_FATAL_FAILURE(dismissSheet(QStringLiteral("DeleteConfirmation")));
    EXPECT_FALSE(sentActions().contains(QStringLiteral("delete"))) << "cancelled";

    ASSERT_NO_FATAL_FAILURE(chooseRow(QStringLiteral("Archive")));
    EXPECT_TRUE(waitUntil([&] { return sentActions().contains(QStringLiteral("archive")); }));
}

TEST_F(MenuBarJourney, TheOpenTranscriptMenuScreenshot)
{
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "photographed under a real X server (journey_screens)";
    ASSERT_NO_FATAL_FAILURE(openFirstTranscript());
    QMenu *menu = openMenu(false);
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> rows = enabledRows(menu);
    ASSERT_GT(rows.size(), 1);
    QTest::mouseMove(menu->windowHandle(), menu->actionGeometry(rows.at(1)).center());
    ASSERT_TRUE(waitUntil([&] { return menu->activeAction() == rows.at(1); }));
    processEventsFor(300ms);
    const QRect area = app().mainWindow()->frameGeometry().united(menu->geometry());
    EXPECT_TRUE(app().mainWindow()->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                    .save(screenshotFolder() + QStringLiteral("/journey-transcript-menu.png")));
    ASSERT_NO_FATAL_FAILURE(closeMenu(menu));
}

} // namespace
} // namespace quendel::test
