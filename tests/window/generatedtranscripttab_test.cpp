// Generated-content tabs: identifiers, titles and equality.

#include "window/generatedtranscripttab.h"

#include <QSet>
#include <gtest/gtest.h>

namespace quendel {
namespace {

// Checks that a translation tab's form (rows or formatted text) counts for equality and hashing
// but not for its identifier, and that titles use a language lookup given by the caller. This
// lookup knows just "de" and answers nullopt for other codes, which makes title() fall back to the
// raw code, as with "xx-YY".
std::optional<QString> knownLanguages(const QString &code)
{
    if (code == QStringLiteral("de"))
        return QStringLiteral("Deutsch");
    return std::nullopt;
}

TEST(GeneratedTranscriptTabTest, ATranslationsIdentifierIgnoresItsFormButEqualityDoesNot)
{
    const auto followUp = GeneratedTranscriptTab::action(TranscriptAIAction::FollowUp);
    EXPECT_EQ(followUp.id(), QStringLiteral("action-follow_up"));
    EXPECT_EQ(followUp.title(knownLanguages), QStringLiteral("Follow up"));

    const auto rows = GeneratedTranscriptTab::translation(QStringLiteral("de"), TranscriptTranslationType::Utterances);
    const auto text = GeneratedTranscriptTab::translation(QStringLiteral("de"), TranscriptTranslationType::Formatted);
    EXPECT_EQ(rows.id(), QStringLiteral("translation-de"));
    EXPECT_EQ(rows.id(), text.id());
    EXPECT_NE(rows, text);
    // rows is given twice and collapses into one entry, while text stays separate despite its
    // equal id, so two remain.
    EXPECT_EQ((QSet<GeneratedTranscriptTab>{rows, text, rows}).size(), 2);
    EXPECT_EQ(rows.title(knownLanguages), QStringLiteral("Translation (Deutsch)"));

    const auto unknown = GeneratedTranscriptTab::translation(QStringLiteral("xx-YY"), TranscriptTranslationType::Formatted);
    EXPECT_EQ(unknown.title(knownLanguages), QStringLiteral("Translation (xx-YY)"));
}

} // namespace
} // namespace quendel
