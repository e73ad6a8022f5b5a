/*
 * Drives the update dialogs through the event loop, clicks buttons found by their visible text or
 * position, and checks which choice comes back to the caller. Every test passes a callback that
 * appends to a list and then compares the whole list, so a missing, wrong or repeated answer fails
 * alike. Closing is awaited by polling until currentWindow() is null, and the window pointer taken
 * earlier is not used after that.
 */
#include "platform/updates/updatechoicedialogs.h"

#include "testsupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace quendel {
namespace {

// Only the display version varies; the build is "200" for each release, and the item claims an
// enclosure without giving its URL.
AppcastItem release(const QString &display)
{
    AppcastItem item;
    item.shortVersionElement = display;
    item.versionElement = QStringLiteral("200");
    item.hasEnclosure = true;
    return item;
}

// The match is exact, so a changed label or an added shortcut marker gives null. The test of a
// program that cannot replace itself relies on that null to show that the button is absent.
QAbstractButton *buttonNamed(QMessageBox &window, const QString &text)
{
    for (auto *button : window.buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

void keepScreenshot(QWidget &window, const QString &name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    // Fits the window to its contents first, because grab() renders it at its current size.
    window.adjustSize();
    EXPECT_TRUE(window.grab().save(folder + QLatin1Char('/') + name));
}

TEST(UpdateChoiceDialogsTest, OfferAnswersTheClickedChoiceOnce)
{
    UpdateChoiceDialogs dialogs;
    QList<UserChoice> choices;
    dialogs.presentUpdate(release(QStringLiteral("2.0")), UpdateState{UpdateStage::NotDownloaded, true}, true,
                          [&](UserChoice choice) { choices.append(choice); });
    auto *window = dialogs.currentWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->text().contains(QStringLiteral("Quendel 2.0 is available")));
    ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));
    keepScreenshot(*window, QStringLiteral("update-available.png"));

    auto *install = buttonNamed(*window, QStringLiteral("Install and Restart"));
    ASSERT_NE(install, nullptr);
    install->click();
    ASSERT_TRUE(test::waitUntil([&] { return dialogs.currentWindow() == nullptr; }));

    EXPECT_EQ(choices, QList<UserChoice>{UserChoice::Install});
}

TEST(UpdateChoiceDialogsTest, ProgramThatCannotReplaceItselfOnlyTellsAndDismisses)
{
    UpdateChoiceDialogs dialogs;
    QList<UserChoice> choices;
    dialogs.presentUpdate(release(QStringLiteral("2.0")), UpdateState{UpdateStage::NotDownloaded, true}, false,
                          [&](UserChoice choice) { choices.append(choice); });
    auto *window = dialogs.currentWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(buttonNamed(*window, QStringLiteral("Install and Restart")), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));
    keepScreenshot(*window, QStringLiteral("update-manual-install.png"));

    window->buttons().first()->click();
    ASSERT_TRUE(test::waitUntil([&] { return dialogs.currentWindow() == nullptr; }));

    EXPECT_EQ(choices, QList<UserChoice>{UserChoice::Dismiss});
}

TEST(UpdateChoiceDialogsTest, NewerWindowDismissesAnOfferLeftOpen)
{
    UpdateChoiceDialogs dialogs;
    QList<UserChoice> choices;
    dialogs.presentUpdate(release(QStringLiteral("2.0")), UpdateState{UpdateStage::Installing, false}, true,
                          [&](UserChoice choice) { choices.append(choice); });
    dialogs.presentError(QStringLiteral("The update feed could not be read."));
    // Waits for the answer rather than for a null window, since the error's window now takes the
    // place of the offer's. No button was clicked, so the Dismiss can only come from the offer
    // being replaced.
    ASSERT_TRUE(test::waitUntil([&] { return !choices.isEmpty(); }));

    EXPECT_EQ(choices, QList<UserChoice>{UserChoice::Dismiss});
    ASSERT_NE(dialogs.currentWindow(), nullptr);
    EXPECT_EQ(dialogs.currentWindow()->text(), QStringLiteral("The update feed could not be read."));
}

} // namespace
} // namespace quendel
