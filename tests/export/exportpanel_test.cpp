// The export panel drawn from its inputs, and the destination buttons' style.

#include "export/exportdestinationbutton.h"
#include "export/transcriptexportpanel.h"
#include "testsupport.h"
#include "ui/design/activityindicator.h"
#include "ui/design/theme.h"
#include "ui/design/workspaceactionbutton.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace quendel {
namespace {

// The inputs of an idle panel that may export: a title, a section, a destination and an allowed
// primary action. Whatever is not set here keeps its default, so a test names just the fields it
// is about.
ExportPanelInputs ready(TranscriptExportDestination destination = TranscriptExportDestination::Pdf)
{
    ExportPanelInputs inputs;
    inputs.title = QStringLiteral("Weekly sync");
    inputs.section = QStringLiteral("Summary");
    inputs.destination = destination;
    inputs.primaryTitle = QStringLiteral("Export");
    inputs.canPerformPrimaryAction = true;
    return inputs;
}

class ExportPanelTest : public ::testing::Test {
protected:
    // A child widget reports isVisible() as false while its window is hidden, so the panel has to
    // be shown before a test can check the visibility of a button or row.
    void SetUp() override { panel.show(); }
    void show(const ExportPanelInputs &inputs)
    {
        panel.setInputs(inputs);
        // Runs the layout and repaint work that new inputs may have posted, so the checks that
        // follow see the settled panel.
        QCoreApplication::processEvents();
    }
    TranscriptExportPanel panel;
};

// One panel goes through four states in turn, so each later block also checks that what the
// earlier inputs showed, hid or locked is undone.
TEST_F(ExportPanelTest, TheFooterFollowsCompletionAndAnExportUnderWay)
{
    // A finished email export leaves nothing to save or open, so the primary button is hidden
    // although canPerformPrimaryAction is still true from ready().
    ExportPanelInputs email = ready(TranscriptExportDestination::Email);
    email.isComplete = true;
    email.message = QStringLiteral("Export sent to your account email.");
    show(email);
    EXPECT_TRUE(panel.restartButton()->isVisible());
    EXPECT_EQ(panel.secondaryButton()->text(), QStringLiteral("Close"));
    EXPECT_FALSE(panel.primaryButton()->isVisible());
    EXPECT_FALSE(panel.destinationGrid()->isEnabled());

    // The copy keeps isComplete and the message. Apart from the button's title, the destination is
    // the only difference, so it is what brings the primary button back.
    ExportPanelInputs pdf = email;
    pdf.destination = TranscriptExportDestination::Pdf;
    pdf.primaryTitle = QStringLiteral("Save file…");
    show(pdf);
    EXPECT_TRUE(panel.primaryButton()->isVisible());
    EXPECT_EQ(panel.primaryButton()->text(), QStringLiteral("Save file…"));

    // Pending without being complete: the grid is locked and the secondary button says Close, as
    // after completion, but there is nothing to restart yet.
    ExportPanelInputs pending = ready();
    pending.hasPendingExport = true;
    show(pending);
    EXPECT_EQ(panel.secondaryButton()->text(), QStringLiteral("Close"));
    EXPECT_FALSE(panel.destinationGrid()->isEnabled());
    EXPECT_FALSE(panel.restartButton()->isVisible());

    show(ready());
    EXPECT_EQ(panel.secondaryButton()->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(panel.destinationGrid()->isEnabled());
}

TEST_F(ExportPanelTest, WhileBusyTheGridIsLockedTheMessageSpinsAndCloseStaysEnabled)
{
    ExportPanelInputs busy = ready();
    // Busy and complete are set together on purpose. Completion alone offers a restart, so a
    // disabled restart button shows that being busy takes precedence.
    busy.isBusy = true;
    busy.isComplete = true;
    busy.message = QStringLiteral("Export ready.");
    show(busy);
    EXPECT_FALSE(panel.destinationGrid()->isEnabled());
    EXPECT_TRUE(panel.messageSpinner()->isVisible());
    EXPECT_FALSE(panel.messageSymbol()->isVisible());
    EXPECT_FALSE(panel.restartButton()->isEnabled());
    EXPECT_TRUE(panel.secondaryButton()->isEnabled());

    // Clicking Close is heard whatever the panel shows.
    int closes = 0;
    // The lambda counts into a local variable. The click is delivered synchronously, so the count
    // can be read on the next line without waiting.
    QObject::connect(&panel, &TranscriptExportPanel::closeRequested, [&] { ++closes; });
    QTest::mouseClick(panel.secondaryButton(), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
}

TEST_F(ExportPanelTest, TheStatusLineIsTheMessageElseTheConnectionOfTheChosenDestination)
{
    ExportPanelInputs connected = ready(TranscriptExportDestination::GoogleDocs);
    // The third value is the account and the fourth the target name. With an account and no
    // target, the first line is the account itself.
    connected.connection = ExportConnection{QStringLiteral("google_docs"), true, QStringLiteral("ada@example.org"), std::nullopt};
    show(connected);
    EXPECT_TRUE(panel.connectionRow()->isVisible());
    EXPECT_EQ(panel.connectionLines(),
              (QStringList{QStringLiteral("ada@example.org"),
                           QStringLiteral("You can change the location or disconnect your account in the next step.")}));
    EXPECT_EQ(panel.connectionSymbol()->property("symbol"), QStringLiteral("checkmark.circle"));

    // Without an account the first line falls back to the destination's name, and the target name
    // follows. Comparing mid(0, 2) leaves any later line unchecked.
    connected.connection->account.reset();
    connected.connection->targetName = QStringLiteral("Team drive");
    show(connected);
    EXPECT_EQ(panel.connectionLines().mid(0, 2), (QStringList{QStringLiteral("Google Docs"), QStringLiteral("Team drive")}));

    ExportPanelInputs notConnected = ready(TranscriptExportDestination::Notion);
    // The account "x" is given although the connection is off. It must not appear: the connected
    // flag decides which text is shown, not the presence of an account.
    notConnected.connection = ExportConnection{QStringLiteral("notion"), false, QStringLiteral("x"), std::nullopt};
    show(notConnected);
    EXPECT_EQ(panel.connectionLines(), QStringList{QStringLiteral("Connect your account and choose a location in your browser.")});
    EXPECT_EQ(panel.connectionSymbol()->property("symbol"), QStringLiteral("info.circle"));

    // No connection is passed here, and the row still shows a line, the one about saving a copy to
    // this computer.
    show(ready(TranscriptExportDestination::Markdown));
    EXPECT_EQ(panel.connectionLines(), QStringList{QStringLiteral("Save a copy of the selected section to this computer.")});

    // The copy still carries a usable connection, so the hidden connection row proves that a
    // message replaces it rather than that there was nothing to show.
    ExportPanelInputs withMessage = connected;
    withMessage.message = QStringLiteral("Please reconnect your account and export again.");
    withMessage.messageIsError = true;
    show(withMessage);
    EXPECT_FALSE(panel.connectionRow()->isVisible());
    EXPECT_TRUE(panel.messageRow()->isVisible());
    EXPECT_EQ(panel.messageLabel()->text(), withMessage.message);
    EXPECT_EQ(panel.messageSymbol()->property("symbol"), QStringLiteral("exclamationmark.circle"));
}

TEST_F(ExportPanelTest, ALongTitleKeepsTwoLinesAndShowsWholeAsTooltip)
{
    ExportPanelInputs inputs = ready();
    // The text has to be too long for two lines at the panel's width, otherwise neither the line
    // break nor the ellipsis below would appear.
    inputs.title = QStringLiteral("Quarterly planning with the whole product, design and engineering group, followed by the "
                                  "long retrospective of the launch and the budget review of the next two quarters");
    show(inputs);
    const QString shown = panel.titleLabel()->text();
    // The break is part of the label's text, so one newline means exactly two lines. The cut is
    // marked by U+2026 at the end, and the tooltip keeps the words that were dropped.
    EXPECT_EQ(shown.count(u'\n'), 1);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(panel.titleLabel()->toolTip().contains(QStringLiteral("budget review of the next two quarters")));

    // A title that fits is shown unchanged, with no break or ellipsis left over from the long one.
    inputs.title = QStringLiteral("Short");
    show(inputs);
    EXPECT_EQ(panel.titleLabel()->text(), QStringLiteral("Short"));
}

TEST_F(ExportPanelTest, ChoosingADestinationAsksTheSheetAndTheSheetDecidesTheSelection)
{
    show(ready());
    std::optional<TranscriptExportDestination> chosen;
    // Nothing here answers the signal with new inputs, so the panel still holds Pdf as its
    // destination. The click must therefore leave Notion unchecked and Pdf checked.
    QObject::connect(&panel, &TranscriptExportPanel::destinationChosen, [&](TranscriptExportDestination d) { chosen = d; });
    ExportDestinationButton *notion = panel.destinationButton(TranscriptExportDestination::Notion);
    QTest::mouseClick(notion, Qt::LeftButton);
    // An empty optional is unequal to any value, so this also fails if the signal was not sent.
    EXPECT_EQ(chosen, TranscriptExportDestination::Notion);
    EXPECT_FALSE(notion->isChecked()) << "selected only once the sheet says so";
    EXPECT_TRUE(panel.destinationButton(TranscriptExportDestination::Pdf)->isChecked());
    EXPECT_EQ(panel.destinationButtons().size(), 6);
}

TEST(ExportDestinationButtonStyleTest, OpacitiesFollowSelectionHoverEnabledStateAndContrast)
{
    struct Case {
        ExportDestinationButtonStyle style;
        qreal fill, border, whole;
    };
    // Flags left out keep their defaults, which the empty row shows. Selection outranks being
    // disabled: the second row stays at 1.0, while an unselected disabled button drops to 0.55.
    // Being disabled cancels hover, so the fifth and sixth rows agree. Increased contrast lifts
    // the border from 0.08 to 0.4, which also replaces hover's 0.2, and leaves the fill alone.
    const Case cases[] = {
        {{.isSelected = true}, 0.12, 1.0, 1.0},
        {{.isSelected = true, .isEnabled = false}, 0.12, 1.0, 1.0},
        {{}, 0.55, 0.08, 1.0},
        {{.isHovered = true}, 1.0, 0.2, 1.0},
        {{.isHovered = true, .isEnabled = false}, 0.55, 0.08, 0.55},
        {{.isEnabled = false}, 0.55, 0.08, 0.55},
        {{.isPressed = true}, 0.55, 0.08, 0.75},
        {{.increasedContrast = true}, 0.55, 0.4, 1.0},
        {{.isHovered = true, .increasedContrast = true}, 1.0, 0.4, 1.0},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(c.style.fillOpacity(), c.fill);
        EXPECT_DOUBLE_EQ(c.style.borderOpacity(), c.border);
        EXPECT_DOUBLE_EQ(c.style.opacity(), c.whole);
    }
}

TEST_F(ExportPanelTest, ADisabledButtonIgnoresThePointerAndFollowsTheContrastSetting)
{
    ExportPanelInputs busy = ready();
    // Being busy locks the grid, and Qt disables the buttons inside a disabled parent with it.
    busy.isBusy = true;
    show(busy);
    ExportDestinationButton *notion = panel.destinationButton(TranscriptExportDestination::Notion);
    // The enter event is sent straight to the button, so the test does not depend on where the
    // real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), notion->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(notion, &enter);
    EXPECT_FALSE(notion->isHovered());
    EXPECT_DOUBLE_EQ(notion->buttonStyle().opacity(), 0.55);
    // Pdf is the selected destination and so keeps full opacity although it is disabled too.
    EXPECT_DOUBLE_EQ(panel.destinationButton(TranscriptExportDestination::Pdf)->buttonStyle().opacity(), 1.0);

    AppearanceProvider &appearance = Theme::shared().appearance();
    appearance.setIncreasedContrast(true);
    EXPECT_DOUBLE_EQ(notion->buttonStyle().borderOpacity(), 0.4);
    // The theme is shared by the whole process, so the setting must be handed back or later tests
    // would run with increased contrast.
    appearance.setIncreasedContrast(std::nullopt);
}

} // namespace
} // namespace quendel
