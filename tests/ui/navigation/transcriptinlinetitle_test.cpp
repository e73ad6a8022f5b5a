// The inline title: the trimmed draft is saved, blank drafts cannot be, a failure keeps the bar
// and its message, Escape is ignored during a save, and a save outlives the view.

#include "core/clock.h"
#include "core/error.h"
#include "ui/navigation/transcriptinlinetitle.h"
#include "testsupport.h"
#include "ui/uitestsupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QTest>

namespace quendel {
namespace {

using namespace std::chrono_literals;

// Runs the inline title against a save coroutine that a manual clock holds open. make() builds the
// view with that coroutine, which records the title it receives, waits 100 ms of test time and
// then either returns or throws RenameRefused. Between a commit and answer() the save is therefore
// still under way, and the tests use that gap for a second Return, Escape, the loss of the right
// to edit or the destruction of the view. The text of RenameRefused is what the view has to show
// after a failure.
class RenameRefused : public Error {
public:
    QString localizationKey() const override { return QStringLiteral("test.rename_refused"); }
    QString defaultText() const override { return QStringLiteral("The title could not be changed."); }
};

class InlineTitleTest : public test::ThemeTest {
protected:
    // The order matters. The view goes first, then one second of clock time ends a save that is
    // still in its 100 ms wait, and the event loop lets it finish while the fixture's members
    // exist. The blank draft test leaves such a save behind.
    void TearDown() override
    {
        title.reset();
        clock.advance(1s);
        test::processEventsFor(10ms);
        ThemeTest::TearDown();
    }

    void make(bool canEdit = true)
    {
        // The save answers 100 ms later on the test's clock, as a request would.
        auto save = [this](QString newTitle) -> QCoro::Task<void> {
            // Recorded before the wait, so `saved` shows a request as soon as it is made, while
            // `finished` moves only with the answer.
            saved.append(newTitle);
            co_await clock.sleep(100ms);
            // Counted before the throw, so a refused save counts as finished too.
            ++finished;
            // Read after the wait: what counts is the value of `fail` when the answer comes, not
            // when the commit was made.
            if (fail)
                throw RenameRefused();
        };
        title = std::make_unique<TranscriptInlineTitle>(QStringLiteral("Weekly sync"), canEdit, 25, save);
        title->resize(500, 120);
        title->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(title.get()));
    }
    // Advances exactly the save's 100 ms, then runs the event loop so that the coroutine and the
    // view can react to the answer.
    void answer()
    {
        clock.advance(100ms);
        test::processEventsFor(10ms);
    }
    // Replaces the whole draft in one step, which also allows a line break that a Return key press
    // would turn into a commit.
    void type(const QString &text)
    {
        title->field()->setText(text);
    }

    ManualClock clock;
    std::unique_ptr<TranscriptInlineTitle> title;
    QStringList saved;
    // Belongs to the fixture, not the view, so it can still be read after `title` has been
    // destroyed.
    int finished = 0;
    bool fail = false;
};

TEST_F(InlineTitleTest, DoubleClickEditsAndReturnSavesTheTrimmedDraft)
{
    make();
    QTest::mouseDClick(title->heading(), Qt::LeftButton);
    ASSERT_TRUE(title->isEditing());
    EXPECT_EQ(title->draft(), QStringLiteral("Weekly sync"));
    type(QStringLiteral("  \n Weekly  sync 2 \t"));
    QTest::keyClick(title->field(), Qt::Key_Return);
    EXPECT_TRUE(title->isSaving());
    EXPECT_FALSE(title->saveButton()->isVisible());
    EXPECT_FALSE(title->editBar()->isEnabled());
    // Only the outer white space goes, line break and tab included; the two spaces inside "Weekly
    // sync 2" stay.
    ASSERT_EQ(saved, QStringList{QStringLiteral("Weekly  sync 2")});
    QTest::keyClick(title->field(), Qt::Key_Return);
    EXPECT_EQ(saved.size(), 1) << "a commit during a save does nothing";
    answer();
    EXPECT_FALSE(title->isEditing());
    EXPECT_FALSE(title->isSaving());
}

TEST_F(InlineTitleTest, ABlankDraftDisablesSaveAndReturn)
{
    make();
    title->beginEditing();
    type(QStringLiteral("   "));
    EXPECT_FALSE(title->saveButton()->isEnabled());
    QTest::keyClick(title->field(), Qt::Key_Return);
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_FALSE(title->isSaving());
    EXPECT_TRUE(title->isEditing());
    // A blank draft is refused silently: editing stays open and no message appears.
    EXPECT_FALSE(title->error());

    type(QStringLiteral("Weekly sync")); // the same title is still saved
    // No answer() follows, so this save is still waiting when the test ends and TearDown() lets it
    // run out.
    title->commit();
    EXPECT_EQ(saved, QStringList{QStringLiteral("Weekly sync")});
}

TEST_F(InlineTitleTest, AFailureKeepsTheBarAndItsErrorUntilTheNextCommitOrCancel)
{
    fail = true;
    make();
    title->beginEditing();
    type(QStringLiteral("Renamed"));
    title->commit();
    QTest::keyClick(title->field(), Qt::Key_Escape);
    EXPECT_TRUE(title->isEditing()) << "Escape during a save is ignored";
    answer();
    EXPECT_TRUE(title->isEditing());
    EXPECT_FALSE(title->isSaving());
    EXPECT_EQ(title->draft(), QStringLiteral("Renamed"));
    EXPECT_EQ(title->error(), QStringLiteral("The title could not be changed."));
    EXPECT_TRUE(title->errorLabel()->isVisible());

    fail = false;
    title->commit();
    // Checked before answer(), because a successful save would also leave no error and could hide
    // a message that had stayed too long.
    EXPECT_FALSE(title->error()) << "the next commit clears it first";
    answer();
    EXPECT_FALSE(title->isEditing());

    fail = true;
    title->beginEditing();
    title->commit();
    answer();
    // The same key as during the save above, but now after the answer, so it ends editing and
    // clears the error.
    QTest::keyClick(title->field(), Qt::Key_Escape);
    EXPECT_FALSE(title->isEditing());
    EXPECT_FALSE(title->error());
}

TEST_F(InlineTitleTest, WithoutTheRightToEditNothingOpensAndLosingItEndsEditing)
{
    make(false);
    QTest::mouseDClick(title->heading(), Qt::LeftButton);
    // The heading's first action is tried beside the double click, so that neither opens the
    // editor without the right to edit.
    title->heading()->actions().first()->trigger();
    EXPECT_FALSE(title->isEditing());

    make(true);
    fail = true;
    title->beginEditing();
    title->commit();
    // Taken away while the save is waiting: the bar closes at once, but the save is not cancelled
    // and its failure must still be reported.
    title->setCanEdit(false);
    EXPECT_FALSE(title->isEditing());
    EXPECT_TRUE(title->isSaving()) << "the save goes on";
    answer();
    EXPECT_EQ(title->error(), QStringLiteral("The title could not be changed.")) << "its failure still shows";
    EXPECT_TRUE(title->errorLabel()->isVisible());
}

TEST_F(InlineTitleTest, ASaveOutlivesTheView)
{
    make();
    title->beginEditing();
    title->commit();
    // Destroys the view in the middle of the save. `finished` reaches 1 only if the coroutine goes
    // on without its view; a cancelled save would leave it at 0.
    title.reset();
    answer();
    EXPECT_EQ(finished, 1);
}

} // namespace
} // namespace quendel
