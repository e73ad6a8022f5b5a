/*
 * Drives the speaker editor through its own widgets and checks the edit it would send, with a fake
 * save standing behind it. An edit names the speaker, the new name and an optional number: the
 * number limits a change to one phrase, and without it the edit covers all phrases. The save tests
 * follow one edit from submitting through an unfinished reply and a rejection to the success that
 * asks for the editor to be closed.
 */
#include "fakespeakersave.h"
#include "testsupport.h"
#include "transcripts/reader/speakereditorview.h"
#include "ui/uitestsupport.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace quendel {
namespace {

class SpeakerEditorTest : public test::ThemeTest {
protected:
    // Being a fixture member, it outlives the editors, which are locals of the test bodies.
    test::FakeSpeakerSave fake;
    // The editor opens on "Ana" with the number 7, which comes back in the edit when a change is
    // limited to one phrase.
    std::unique_ptr<SpeakerEditorView> open(std::optional<SpeakerEdit> pending = std::nullopt,
                                            QStringList speakers = {QStringLiteral("Ana"), QStringLiteral("Ben"), QStringLiteral("Cy")})
    {
        return std::make_unique<SpeakerEditorView>(QStringLiteral("Ana"), 7, speakers, pending, fake.save(), false);
    }
    // The segment is switched first, as a user would. The target is looked up by item data, and a
    // name that is not offered gives index -1, which leaves the picker without a selection.
    static void choose(SpeakerEditorView &editor, const QString &target, bool allPhrases)
    {
        editor.changeSegment()->click();
        editor.destinationPicker()->setCurrentIndex(editor.destinationPicker()->findData(target));
        editor.scopePicker()->setCurrentIndex(allPhrases ? 1 : 0);
    }
};

TEST_F(SpeakerEditorTest, ApplyIsEnabledOnlyForASendableEdit)
{
    struct Case {
        const char *name;
        QString typed;
        bool enabled;
    };
    // The typed name is trimmed and then compared with case: "  Ana " equals the current name and
    // cannot be sent, while "ana" counts as a new one.
    const QList<Case> cases{
        {"blank name", QStringLiteral("  \n "), false},
        {"same name after trimming", QStringLiteral("  Ana "), false},
        {"a change of letter case alone", QStringLiteral("ana"), true},
        {"a new name", QStringLiteral("Bob"), true},
    };
    for (const Case &c : cases) {
        auto editor = open();
        editor->nameField()->setText(c.typed);
        EXPECT_EQ(editor->actionButton()->isEnabled(), c.enabled) << c.name;
    }
    auto editor = open();
    editor->changeSegment()->click();
    EXPECT_FALSE(editor->actionButton()->isEnabled()) << "Choose a speaker";
    editor->destinationPicker()->setCurrentIndex(1);
    EXPECT_TRUE(editor->actionButton()->isEnabled());
}

TEST_F(SpeakerEditorTest, EditsSentForRenameAndChange)
{
    auto editor = open();
    editor->nameField()->setText(QStringLiteral("  Bob  "));
    // The edit carries the trimmed name, although the field itself keeps the spaces, as the last
    // check of this test shows.
    EXPECT_EQ(editor->currentEdit(), (SpeakerEdit{QStringLiteral("Ana"), QStringLiteral("Bob"), std::nullopt}));
    choose(*editor, QStringLiteral("Cy"), false);
    EXPECT_EQ(editor->currentEdit(), (SpeakerEdit{QStringLiteral("Ana"), QStringLiteral("Cy"), 7}));
    // Widening the scope to all phrases drops the 7 and leaves the names alone.
    editor->scopePicker()->setCurrentIndex(1);
    EXPECT_EQ(editor->currentEdit(), (SpeakerEdit{QStringLiteral("Ana"), QStringLiteral("Cy"), std::nullopt}));
    editor->renameSegment()->click();
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("  Bob  ")) << "switching keeps the typed name";
}

TEST_F(SpeakerEditorTest, EveryFieldIsNamedForAssistiveTechnology)
{
    auto editor = open();
    editor->changeSegment()->click();
    const std::pair<QWidget *, QString> fields[] = {
        {editor->destinationPicker(), QStringLiteral("Assign to")},
        {editor->scopePicker(), QStringLiteral("Apply to")},
    };
    for (const auto &[field, name] : fields) {
        EXPECT_EQ(field->accessibleName(), name);
        // Screen readers on Linux read a combo box's label from its relation to the label.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(field);
        ASSERT_NE(accessible, nullptr);
        QStringList labels;
        // Comparing the whole list also catches a second label attached to the same field, not
        // just a missing one.
        for (const auto &[label, relation] : accessible->relations(QAccessible::Label))
            labels << label->text(QAccessible::Name);
        EXPECT_EQ(labels, QStringList{name});
    }
}

TEST_F(SpeakerEditorTest, ChangeSpeakerNeedsAnotherSpeaker)
{
    // "ANA" differs from the current "Ana" only in case and does not count as another speaker, so
    // there is nobody to change to. Renaming still works.
    auto editor = open(std::nullopt, {QStringLiteral("ANA")});
    EXPECT_FALSE(editor->changeSegment()->isEnabled());
    editor->nameField()->setText(QStringLiteral("Bob"));
    EXPECT_TRUE(editor->actionButton()->isEnabled());
}

TEST_F(SpeakerEditorTest, PendingSaveOffersCheckProgressWithTheSameEdit)
{
    auto editor = open();
    QSignalSpy closed(editor.get(), &SpeakerEditorView::closeRequested);
    choose(*editor, QStringLiteral("Ben"), true);
    // The two failures answer the first two saves in order. The third save, at the end of the
    // test, finds none left and succeeds.
    fake.failures = {{202, QStringLiteral("Still processing. Choose Check progress to try again.")},
                     {400, QStringLiteral("Speaker name cannot be empty.")}};
    editor->submit();
    // Saving starts within submit() itself, so the button is already disabled before any reply
    // arrives. That keeps a second click from sending the edit twice.
    EXPECT_TRUE(editor->isSaving());
    EXPECT_FALSE(editor->actionButton()->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return !editor->isSaving(); }));
    EXPECT_EQ(editor->errorMessage(), QStringLiteral("Still processing. Choose Check progress to try again."));
    EXPECT_EQ(editor->actionButton()->text(), QStringLiteral("Check progress"));
    // After the 202 the outcome is still open, so the form stays locked on the edit that was sent
    // and the button can only repeat it.
    EXPECT_FALSE(editor->destinationPicker()->isEnabled());
    EXPECT_TRUE(editor->actionButton()->isEnabled());

    editor->actionButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !editor->isSaving(); }));
    ASSERT_EQ(fake.sent.size(), 2);
    // Checking progress means sending the identical edit again; had the form been read afresh with
    // other values, the two would differ.
    EXPECT_EQ(fake.sent[0], fake.sent[1]);
    EXPECT_EQ(fake.sent[1], (SpeakerEdit{QStringLiteral("Ana"), QStringLiteral("Ben"), std::nullopt}));
    // The 400 clears the pending edit and gives the form back as it was.
    EXPECT_FALSE(editor->pending());
    EXPECT_EQ(editor->actionButton()->text(), QStringLiteral("Apply"));
    EXPECT_TRUE(editor->destinationPicker()->isEnabled());
    EXPECT_EQ(editor->destinationPicker()->currentData().toString(), QStringLiteral("Ben"));
    EXPECT_EQ(editor->scopePicker()->currentIndex(), 1);
    EXPECT_EQ(editor->errorMessage(), QStringLiteral("Speaker name cannot be empty."));
    // Neither the unfinished reply nor the rejection may close the editor, or its message would be
    // lost.
    EXPECT_EQ(closed.count(), 0);

    editor->submit();
    ASSERT_TRUE(test::waitUntil([&] { return closed.count() == 1; }));
    EXPECT_FALSE(editor->isSaving());
}

TEST_F(SpeakerEditorTest, OpensFromAnUnconfirmedEdit)
{
    // The pending edit wins over what the fixture passes: "Ann" and 3 replace "Ana" and 7.
    auto change = open(SpeakerEdit{QStringLiteral("Ann"), QStringLiteral("Ben"), 3});
    EXPECT_EQ(change->speaker(), QStringLiteral("Ann"));
    EXPECT_TRUE(change->changeSegment()->isChecked());
    EXPECT_EQ(change->destinationPicker()->currentData().toString(), QStringLiteral("Ben"));
    EXPECT_EQ(change->actionButton()->text(), QStringLiteral("Check progress"));
    EXPECT_EQ(change->currentEdit(), (SpeakerEdit{QStringLiteral("Ann"), QStringLiteral("Ben"), 3}));

    // Without a number, and with a name that is not among the speakers, the edit opens as a rename
    // with the name filled in.
    auto rename = open(SpeakerEdit{QStringLiteral("Ana"), QStringLiteral("Zed"), std::nullopt});
    EXPECT_TRUE(rename->renameSegment()->isChecked());
    EXPECT_EQ(rename->nameField()->text(), QStringLiteral("Zed"));
}

} // namespace
} // namespace quendel
