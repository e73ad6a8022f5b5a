// On a real X server: the rename sheet's focus, selection and save flow, and screenshots of the
// library panel (rows and collections, the empty state, an error; light and dark), its context
// menu, the rename sheet and the details and feedback sheets. The screenshots stay in
// QUENDEL_SCREENSHOT_DIR (the build folder's "screenshots").

#include "../library/libraryfixture.h"
#include "core/error.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/librarypanel/librarypanelmodel.h"
#include "transcripts/librarypanel/librarypanelview.h"
#include "transcripts/librarypanel/renamenamefield.h"
#include "transcripts/librarypanel/renametextsheet.h"
#include "transcripts/librarypanel/transcriptdetailssheet.h"
#include "transcripts/librarypanel/transcriptfeedbacksheet.h"
#include "ui/navigation/workspacelibrarypresentation.h"
#include "ui/navigation/workspacenavigationlayout.h"
#include "ui/navigation/workspaceshellstate.h"
#include "ui/navigation/workspacesidebarcolumn.h"
#include "ui/design/activityindicator.h"
#include "ui/uitestsupport.h"
#include "screenshotfolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QCoro/QCoroTimer>

namespace quendel {
namespace {

using namespace std::chrono_literals;
using namespace test;
using Kind = LibraryPanelItemKind;

QString screenshotPath(const QString &name)
{
    return quendel::test::screenshotFolder() + QLatin1Char('/') + name;
}

/// The screen's area under `widget`, as the X server shows it.
void saveScreenshot(QWidget &widget, const QString &name)
{
    // The grab copies what is on the screen, so pending paints have to reach the X server first.
    processEventsFor(150ms);
    // The grab below passes window id 0, the screen itself, so the area has to be given in global
    // coordinates. Anything lying over the widget ends up in the picture too.
    const QRect area(widget.mapToGlobal(QPoint()), widget.size());
    const QPixmap shot = widget.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(screenshotPath(name))) << name.toStdString();
}

// An error with a fixed default text, which the failure test looks for in the sheet's error label.
class FailedRename : public Error {
public:
    QString localizationKey() const override { return QStringLiteral("test.rename.bad"); }
    QString defaultText() const override { return QStringLiteral("bad"); }
};

/// A save action that waits until the test answers: nothing (success), or an error to throw.
struct SaveScript {
    // Every name handed to the action, in call order. It is added before the wait, so a save shows
    // up here even while it is unanswered.
    QStringList names;
    // One answer serves one save: the action clears the flag when it takes it, so the next save
    // waits again.
    bool answered = false;
    std::exception_ptr failure;

    // The coroutine reaches this object through the returned closure, so both the script and the
    // closure must stay alive while a save is waiting.
    RenameTextSheet::SaveAction action()
    {
        return [this](QString name) -> QCoro::Task<void> {
            names.append(name);
            while (!answered) {
                // Looks for an answer every 5 ms. Awaiting the timer hands control back to the
                // event loop, so the sheet and the test go on meanwhile.
                QTimer timer;
                timer.start(5);
                co_await timer;
            }
            answered = false;
            // The exchange empties `failure` before the throw, so a later succeed() does not throw
            // the old error again.
            if (failure)
                std::rethrow_exception(std::exchange(failure, nullptr));
        };
    }
    void succeed() { answered = true; }
    template <typename E>
    void fail(E error)
    {
        // Made from the template's own type, so the sheet receives the full error and not a copy
        // cut down to its base class.
        failure = std::make_exception_ptr(error);
        answered = true;
    }
};

class RenameSheetTest : public ThemeTest {
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        // Focus and screen grabs here depend on an X server. A fatal failure in SetUp makes
        // GoogleTest skip the test body.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    }
    // Returns once the field has the focus, which the sheet may get some time after it is shown.
    // The window is exposed first, because the sheet is opened on it.
    void open(const QString &original = QStringLiteral("Weekly sync"))
    {
        window = std::make_unique<QWidget>();
        window->resize(800, 500);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        sheet = new RenameTextSheet(window.get(), QStringLiteral("Rename transcript"), QStringLiteral("Transcript title"),
                                    original, script.action());
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        ASSERT_TRUE(waitUntil([&] { return field()->hasFocus(); }));
    }
    QLineEdit *field() const { return sheet->nameField()->lineEdit(); }
    // Selects the old text first, so the typed keys replace it instead of adding to it.
    void type(const QString &text)
    {
        field()->selectAll();
        QTest::keyClicks(field(), text);
    }

    // Declared before the window and so destroyed after it, because the sheet's save action points
    // to this object.
    SaveScript script;
    std::unique_ptr<QWidget> window;
    // The tests ask a closed sheet whether it is visible, so closing must hide it and not delete
    // it.
    RenameTextSheet *sheet = nullptr;
};

// Opening selects the whole name so that typing replaces it. The second half moves the focus to
// Cancel and back, where a field that selected its text on every focus would show it.
TEST_F(RenameSheetTest, FieldHasFocusWithItsTextSelectedOnlyAtFirst)
{
    open();
    EXPECT_EQ(field()->selectedText(), QStringLiteral("Weekly sync"));
    EXPECT_TRUE(sheet->nameField()->isFocused());
    saveScreenshot(*sheet, QStringLiteral("librarypanel-rename-sheet.png"));

    sheet->cancelButton()->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(sheet->nameField()->isFocused());
    // Clicks near the field's left edge, half-way down.
    QTest::mouseClick(field(), Qt::LeftButton, {}, QPoint(5, field()->height() / 2));
    EXPECT_TRUE(field()->hasFocus());
    EXPECT_TRUE(field()->selectedText().isEmpty()) << "coming back does not select the name again";
}

// Works on the pixels of a single grab of the sheet: it counts the accent-coloured lines crossed
// on the way from the field's left edge to its text, then samples the fill of the save button.
TEST_F(RenameSheetTest, TheKeyboardFocusedFieldHasOneFrameAndSaveIsThePrimaryAction)
{
    open();
    // Back to the field by keyboard: the keyboard's ring would show now, if it drew one of its own.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Asks for the focused widget again, because Tab has just moved the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return field()->hasFocus(); }));
    processEventsFor(std::chrono::milliseconds(50));
    const QImage shown = sheet->grab().toImage();
    // Widget positions are in logical pixels and the image is in device pixels, so each position
    // is multiplied by this: at a scale of 2, x = 10 reads pixel 20.
    const qreal scale = shown.devicePixelRatio();
    const QColor accent = Theme::shared().color(palette::workspaceAccentColor);
    // Allows for blended edges by adding up the three channel differences: 29 in each channel
    // makes 87 and still counts, 30 in each makes 90 and does not.
    const auto isAccent = [&](const QColor &pixel) {
        return std::abs(pixel.red() - accent.red()) + std::abs(pixel.green() - accent.green())
            + std::abs(pixel.blue() - accent.blue()) < 90;
    };
    // Left of the text, along the field's middle: each frame is one run of accent pixels.
    QWidget *frame = sheet->nameField();
    const QPoint middle = frame->mapTo(sheet, QPoint(0, frame->height() / 2));
    // The scan stops just inside the line edit, so its text and selection are not taken for a
    // frame.
    const int textStart = field()->mapTo(sheet, QPoint(2, 0)).x();
    int runs = 0;
    bool inRun = false;
    for (int x = middle.x(); x < textStart; ++x) {
        const bool hit = isAccent(shown.pixelColor(int(x * scale), int(middle.y() * scale)));
        // Only the step from another colour to the accent counts: no, yes, yes, no, yes makes two
        // runs. A second ring with a gap before it would therefore give 2.
        runs += hit && !inRun;
        inRun = hit;
    }
    EXPECT_EQ(runs, 1) << "focus frames around the field";

    // Save is filled as every primary action is, with the accent colour.
    QWidget *save = sheet->findChild<QWidget *>(QStringLiteral("renameDialogSave"));
    ASSERT_NE(save, nullptr);
    // Mapped to the sheet's coordinates, because the grab shows the whole sheet and not just the
    // button.
    const QPoint inside = save->mapTo(sheet, QPoint(8, save->height() / 2));
    EXPECT_TRUE(isAccent(shown.pixelColor(int(inside.x() * scale), int(inside.y() * scale))))
        << describe(shown.pixelColor(int(inside.x() * scale), int(inside.y() * scale)));
}

// The click follows Return while the first save is still unanswered, so a second save would add a
// second name to the script.
TEST_F(RenameSheetTest, SavesTheTrimmedNameOnceForReturnAndAQuickClick)
{
    open();
    type(QStringLiteral("  Foo  "));
    QTest::keyClick(field(), Qt::Key_Return);
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    // Checked without waiting: the action has to record the name during the key press itself,
    // already trimmed of the spaces around it.
    EXPECT_EQ(script.names, QStringList{QStringLiteral("Foo")});
    EXPECT_TRUE(sheet->isSaving());

    // While saving, nothing closes the sheet.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    // close() sends the same close event as the window manager does, so this covers a way out that
    // passes none of the sheet's buttons.
    sheet->close();
    // Gives a delayed close the chance to happen before the sheet is checked.
    processEventsFor(20ms);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(field()->isEnabled());
    saveScreenshot(*sheet, QStringLiteral("librarypanel-rename-saving.png"));

    script.succeed();
    // The waiting action sees the answer at its next timer tick, so the sheet closes a little
    // later and not within succeed().
    ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }));
    EXPECT_EQ(script.names.size(), 1);
}

// The comparison is made on the trimmed name, which here equals the original. The sheet is already
// closed when the key press returns, as there is no save to wait for.
TEST_F(RenameSheetTest, UnchangedNameClosesWithoutSaving)
{
    open();
    type(QStringLiteral("  Weekly sync \t"));
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(script.names.isEmpty());
}

// A name of spaces alone trims to nothing. Return is tried as well as the button, since a disabled
// button does not by itself stop a key pressed in the field.
TEST_F(RenameSheetTest, BlankNameCannotBeSavedButEscapeCloses)
{
    open();
    type(QStringLiteral("   "));
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(script.names.isEmpty());
}

// The two ways a save can end badly: an error keeps the sheet open with the name ready for another
// try, a cancellation closes it without a message.
TEST_F(RenameSheetTest, FailureShowsItsTextAndKeepsTheName)
{
    open();
    type(QStringLiteral("Budget review"));
    QTest::keyClick(field(), Qt::Key_Return);
    // The save is already waiting at this point; the error is thrown into it at its next look for
    // an answer.
    script.fail(FailedRename());
    ASSERT_TRUE(waitUntil([&] { return !sheet->isSaving(); }));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->errorLabel()->text(), QStringLiteral("bad"));
    EXPECT_FALSE(sheet->errorLabel()->isHidden());
    EXPECT_TRUE(field()->isEnabled());
    EXPECT_EQ(field()->text(), QStringLiteral("Budget review"));
    EXPECT_TRUE(sheet->progress()->isHidden());
    saveScreenshot(*sheet, QStringLiteral("librarypanel-rename-error.png"));

    // Typed without selecting first, so the mark is added to the name the failed save left in the
    // field.
    QTest::keyClicks(field(), QStringLiteral("!"));
    QTest::keyClick(field(), Qt::Key_Return);
    // Read before the second save is answered, so the old error has to go when a save starts and
    // not only when it succeeds.
    EXPECT_TRUE(sheet->errorLabel()->isHidden()) << "the next save clears the error";
    EXPECT_EQ(script.names.last(), QStringLiteral("Budget review!"));
    script.fail(CancellationError());
    ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); })) << "a cancelled save closes the sheet";
    EXPECT_TRUE(sheet->errorLabel()->isHidden());
}

/// The panel in the main window's shell against the stand-in's demo library.
class PanelScreensTest : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
        Theme::shared().applyToApplication();
        // Without animations, a screenshot cannot catch a fade half-way.
        Theme::shared().appearance().setReduceMotion(true);
        panelSettings = std::make_unique<QSettings>(directory.filePath(QStringLiteral("panel.ini")), QSettings::IniFormat);
        panel = std::make_unique<LibraryPanel>(*model, state, *panelSettings, QUrl(QStringLiteral("https://app.example.com")), clock);
        // Moves the fixture's clock to the real time, so whatever is reckoned from it can differ
        // from run to run.
        clock.setNow(QDateTime::currentDateTimeUtc());
    }
    void TearDown() override
    {
        // The shell's sidebar was built on the panel, so the shell has to go first.
        shell.reset();
        panel.reset();
        presentation.close();
        // The theme is shared by the whole process, so a dark scheme would carry over into the
        // next test.
        Theme::shared().appearance().setColorScheme(ColorScheme::Light);
        LibraryFixture::TearDown();
    }
    // Only the sidebar is real; the rail and the detail area are blank widgets. Call it once the
    // model is in the state to be shown first.
    void showShell()
    {
        WorkspaceNavigationLayout::Builders builders;
        builders.sidebar = [this](bool inside) { return new WorkspaceSidebarColumn(state, *panel, inside, nullptr); };
        builders.rail = [] { return new QWidget; };
        builders.detail = [] { return new QWidget; };
        shell = std::make_unique<WorkspaceNavigationLayout>(presentation, ColumnVisibility::All, builders);
        // The screenshot names and the pixel positions read from the grab rely on this size.
        shell->resize(1440, 900);
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
        processEventsFor(100ms);
    }
    // Searches the shell's children, so it needs showShell first and gives null if no sidebar was
    // built.
    LibraryPanelView *panelView() const { return shell->findChild<LibraryPanelView *>(); }

    WorkspaceLibraryPresentation presentation{clock};
    WorkspaceShellState state{presentation};
    std::unique_ptr<QSettings> panelSettings;
    std::unique_ptr<LibraryPanel> panel;
    std::unique_ptr<WorkspaceNavigationLayout> shell;
};

TEST_F(PanelScreensTest, DemoLibraryLightAndDarkWithMenuAndSheets)
{
    library = standin::DemoLibrary::demo();
    standin::installLibraryRoutes(server, library);
    await(model->loadCollections());
    await(model->loadTranscripts());
    ASSERT_FALSE(model->transcripts().isEmpty());
    // Selects the second transcript, so the pictures show a selected row next to plain ones.
    state.setSidebarSelection(SidebarSelection{SidebarSelection::Kind::Transcript, model->transcripts()[1].recordId});
    showShell();
    LibraryPanelView *view = panelView();
    ASSERT_NE(view, nullptr);
    EXPECT_GE(view->panel().model().rowOf(Kind::CollectionRow), 0);
    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        Theme::shared().appearance().setColorScheme(scheme);
        const QString name = scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        saveScreenshot(*shell, QStringLiteral("librarypanel-1440x900-%1.png").arg(name));
        const QImage shot = shell->grab().toImage();
        // A point near the bottom of the panel, taken as its background; the rows must end above
        // it for the count below to mean anything.
        const QColor background = shot.pixelColor(200, 880);
        // A low bar that only a nearly blank panel misses: 2000 of the area's 300 × 900 = 270,000
        // pixels.
        EXPECT_GT(inkPixels(shot.copy(0, 0, 300, 900), background), 2000) << "the panel shows its rows";
    }

    // Asks the model for the row, because other items such as the entries and collections share
    // the list with the transcripts.
    const int row = view->panel().model().rowOfTranscript(model->transcripts()[0].recordId);
    // Made without a parent, so the pointer here is what deletes the menu.
    std::unique_ptr<QMenu> menu(view->makeContextMenu(row, nullptr));
    ASSERT_NE(menu, nullptr);
    // popup() returns at once, where exec() would block until the menu closed and leave no chance
    // to take the picture.
    menu->popup(view->viewport()->mapToGlobal(view->visualRect(view->model()->index(row, 0)).center()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get()));
    saveScreenshot(*menu, QStringLiteral("librarypanel-context-menu.png"));
    menu->close();

    // Both sheets are locals, so they are gone before TearDown destroys the shell they were given.
    TranscriptDetailsSheet details(shell.get(), model->transcripts()[0], std::nullopt, true, std::nullopt);
    details.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&details));
    saveScreenshot(details, QStringLiteral("librarypanel-details-sheet.png"));
    details.close();

    TranscriptFeedbackSheet feedback(shell.get(), QStringLiteral("summary"),
                                     [](QString) -> QCoro::Task<bool> { co_return true; });
    feedback.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&feedback));
    saveScreenshot(feedback, QStringLiteral("librarypanel-feedback-sheet.png"));
    feedback.close();
}

// Takes one shell from an empty library to a failed reload. Each state is first looked up in the
// model, so a picture is taken only when its item is really there.
TEST_F(PanelScreensTest, EmptyStateAndError)
{
    serveLibrary({});
    await(model->loadCollections());
    await(model->loadTranscripts());
    showShell();
    ASSERT_GE(panel->model().rowOf(Kind::EmptyPlaceholder), 0);
    saveScreenshot(*shell, QStringLiteral("librarypanel-empty.png"));

    // From here on the list request is answered with a 500, so the reload fails while the panel is
    // already on screen.
    server.on("GET", "/v1/transcript/list/", standin::Reply::json(500, {{"message", "The library could not load."}}));
    await(model->loadTranscripts());
    ASSERT_GE(panel->model().rowOf(Kind::ListError), 0);
    saveScreenshot(*shell, QStringLiteral("librarypanel-error.png"));
}

} // namespace
} // namespace quendel
