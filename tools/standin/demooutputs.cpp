/*
 * Builds the texts of the demo transcripts from fixed tables: a short meeting, a long workshop,
 * Markdown documents and translations. The short meeting takes its sentences from a table keyed by
 * language, and the translator recognises them by position and exact wording, then swaps in the
 * sentence at the same position in another language. The workshop takes its turns, lines and
 * pauses from one number sequence that starts afresh on each call, so its result depends on the
 * count alone. The distinct workshop extends that same result.
 */
#include "standin/demooutputs.h"

#include "standin/demohostilenames.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdint>

namespace quendel::standin {

namespace {

using json = nlohmann::json;

// The sentences of a demo meeting, "%1" standing for its title, per language.
const QHash<QString, QStringList> &meetingSentences()
{
    // Sentences are matched across languages by position, so inserting or reordering one has to be
    // done in all four lists.
    static const QHash<QString, QStringList> sentences = {
        {QStringLiteral("en"),
         {QStringLiteral("Thanks for joining. Let's go through %1."),
          QStringLiteral("Happy to. The notes from last time are in the shared folder."),
          QStringLiteral("Great, then we agree on the next steps and wrap up.")}},
        {QStringLiteral("de"),
         {QStringLiteral("Danke, dass ihr dabei seid. Gehen wir %1 durch."),
          QStringLiteral("Gern. Die Notizen vom letzten Mal liegen im gemeinsamen Ordner."),
          QStringLiteral("Gut, dann einigen wir uns auf die nächsten Schritte und schließen ab.")}},
        {QStringLiteral("fr"),
         {QStringLiteral("Merci d'être là. Passons en revue %1."),
          QStringLiteral("Avec plaisir. Les notes de la dernière fois sont dans le dossier partagé."),
          QStringLiteral("Parfait, alors mettons-nous d'accord sur la suite et concluons.")}},
        {QStringLiteral("es"),
         {QStringLiteral("Gracias por venir. Repasemos %1."),
          QStringLiteral("Con gusto. Las notas de la última vez están en la carpeta compartida."),
          QStringLiteral("Bien, entonces acordamos los próximos pasos y terminamos.")}},
    };
    return sentences;
}

// An unknown language or an index past the end of its list gives an empty string, not an error.
std::string sentence(const QString &language, qsizetype index, const std::string &title)
{
    const QString text = meetingSentences().value(language).value(index);
    // Qt logs a warning when arg() finds no marker, and only the first sentence of each language
    // has one.
    return (text.contains(QStringLiteral("%1")) ? text.arg(QString::fromStdString(title)) : text).toStdString();
}

// A workshop's lines: "%1" stands for the agenda topic, "%2" for another participant's first name.
constexpr std::array workshopLines = {
    "Let's move on to %1.",
    "Where do we stand on %1?",
    "I think %1 needs another week before we commit to a date.",
    "The numbers for %1 look better than last quarter.",
    "Can we get a short update on %1 from %2?",
    "We tried two approaches for %1, and the second one is clearly faster.",
    "I'd keep the scope of %1 small and ship it in two steps.",
    "Customers keep asking about %1 in support tickets.",
    "%2, could you write up what we decided on %1?",
    "That makes sense to me.",
    "Agreed, let's do that.",
    "I'm not sure that's enough, to be honest.",
    "Good point. We should check that with the design team.",
    "One risk with %1 is that nobody owns it after the launch.",
    "Let's park that and come back to it after the break.",
    "The draft for %1 is in the shared folder.",
    "We need a decision on %1 by Friday.",
    "I'll set up a follow-up with %2 tomorrow morning.",
    "Do we have data on how often that happens?",
    "Roughly one in five accounts, according to last month's report.",
    "Okay, so the next step for %1 is a small prototype.",
    "I can take that one.",
    "Let me share my screen for a second.",
    "Can everyone see the slide with the timeline?",
    "The timeline for %1 slipped by about two weeks.",
    "What would it take to bring that forward?",
    "Mostly review time; the code itself is nearly done.",
    "Let's write that down as an action item for %2.",
    "Sorry, you cut out for a moment. Could you repeat the last part?",
    "Sure. I said we should test %1 with five customers first.",
};

constexpr std::array workshopTopics = {
    "the budget for next quarter", "the onboarding checklist", "the pricing page",     "the export work",
    "the mobile release",          "the hiring plan",          "the support backlog",  "the café partnership",
    "the résumé screening",        "the Q3 roadmap",
};

// The length of this list is a bound for the draws, so adding or removing a name changes the
// speakers and lines of the whole workshop.
constexpr std::array workshopSpeakers = {"Alex Morgan", "Sam Patel",     "Robin Lee",  hostileSpeakerName,
                                         "Zoë Martin",  hostileSecondSpeakerName, "Priya Shah"};

/// A fixed sequence of numbers, so that the workshop reads the same on every run.
class DemoSequence {
public:
    // Returns 0 to `bound` - 1, so `bound` must not be 0. Each call advances the state: one call
    // more, or in another place, changes everything drawn after it.
    std::uint32_t next(std::uint32_t bound)
    {
        // Relies on unsigned wrap-around at 2^32. From 2026 the first step gives 4386231873,
        // wrapped to 91264577; shifted right by 8 that is 356502, which a bound of 20 turns into
        // 2.
        m_state = m_state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat in short cycles, so they are dropped before the
        // remainder is taken.
        return (m_state >> 8) % bound;
    }

private:
    std::uint32_t m_state = 2026;
};

// Draws twice for each sentence, first the other participant and then the line, even when the line
// names nobody.
QString workshopLine(DemoSequence &sequence, const char *topic, size_t speaker)
{
    // With seven speakers the offset is 1 to 6, so it never lands on the speaker: speaker 5 with a
    // draw of 3 gives (5 + 1 + 3) % 7 = 2, Robin Lee.
    const size_t other = (speaker + 1 + sequence.next(workshopSpeakers.size() - 1)) % workshopSpeakers.size();
    const QString name = QString::fromUtf8(workshopSpeakers[other]);
    QString line = QString::fromUtf8(workshopLines[sequence.next(workshopLines.size())]);
    // The name goes in last, so nothing in it is searched for "%1". Lines without a marker pass
    // through unchanged.
    return line.replace(QStringLiteral("%1"), QString::fromUtf8(topic))
        .replace(QStringLiteral("%2"), name.section(QLatin1Char(' '), 0, 0));
}

} // namespace

// Each turn draws in a fixed order: length, sentences, pause, next speaker. None of these draws
// depends on `count`, so a different count keeps the speakers and line choices of the turns both
// have; topics and timings may differ. Zero or less gives an empty array.
json demoWorkshopUtterances(int count)
{
    DemoSequence sequence;
    // At least 1, or fewer than ten turns would lead to a division by zero below. For 25 turns it
    // is 2, and turn 20 gets 20 / 2 = 10, which the remainder takes back to the first topic.
    const int perTopic = std::max(1, count / int(workshopTopics.size()));
    json utterances = json::array();
    size_t speaker = 0;
    qint64 end = 0;
    for (int index = 0; index < count; ++index) {
        const char *topic = workshopTopics[size_t(index / perTopic) % workshopTopics.size()];
        // Mostly one sentence, often two, now and then a longer turn of four.
        const std::uint32_t roll = sequence.next(20);
        const int sentences = roll < 12 ? 1 : roll < 18 ? 2 : 4;
        QStringList text;
        // A turn names its topic once and then speaks of "it".
        for (int sentence = 0; sentence < sentences; ++sentence)
            text.append(workshopLine(sequence, sentence == 0 ? topic : "it", speaker));
        const QString joined = text.join(QLatin1Char(' '));
        // A pause of 0 to 899 ms keeps turns from overlapping, though two may touch.
        const qint64 start = end + sequence.next(900);
        // Allows 600 ms plus 330 ms a word, counting words as spaces plus one: "That makes sense
        // to me." has 5 and lasts 2250 ms.
        end = start + 600 + qint64(joined.count(QLatin1Char(' ')) + 1) * 330;
        utterances.push_back({{"speaker", workshopSpeakers[speaker]},
                              {"text", joined.toStdString()},
                              {"start", start},
                              {"end", end}});
        // The same offset as in workshopLine(), so nobody has two turns in a row.
        speaker = (speaker + 1 + sequence.next(workshopSpeakers.size() - 1)) % workshopSpeakers.size();
    }
    return utterances;
}

json demoDistinctWorkshopUtterances(int count)
{
    static constexpr std::array closers = {"Noted as item %1.", "Put that down as item %1 in the minutes.",
                                           "That's item %1 on the list.", "Let's call that item %1."};
    json utterances = demoWorkshopUtterances(count);
    for (size_t index = 0; index < utterances.size(); ++index) {
        // The closers rotate while the number keeps rising, which is what makes each text unique:
        // index 5 takes closers[1] and the number 6. Starts and ends stay those of the plain
        // workshop.
        const QString closer = QString::fromUtf8(closers[index % closers.size()]).arg(index + 1);
        utterances[index]["text"] = utterances[index]["text"].get<std::string>() + ' ' + closer.toStdString();
    }
    return utterances;
}

// The texts must come from sentence() in table order, because demoTranslatedUtterances() compares
// against exactly that.
json demoUtterances(const std::string &title)
{
    const QString english = QStringLiteral("en");
    return json::array({
        {{"speaker", "Speaker A"}, {"text", sentence(english, 0, title)}, {"start", 0}, {"end", 4200}},
        {{"speaker", "Speaker B"}, {"text", sentence(english, 1, title)}, {"start", 4200}, {"end", 9100}},
        {{"speaker", "Speaker A"}, {"text", sentence(english, 2, title)}, {"start", 9100}, {"end", 13500}},
    });
}

// The quoted line is a literal copy from the meeting's second English sentence; a change in the
// table has to be repeated here and in demoAIOutputMarkdown().
std::string demoSummaryMarkdown(const std::string &title)
{
    return "## " + title + "\n\n"
           "A short demo meeting: the team went through the open points and agreed on the next steps.\n\n"
           "### Decisions\n\n"
           "- Ship the export improvements next week\n"
           "- Keep the **weekly** check-in on Tuesdays\n\n"
           "### Owners\n\n"
           "| Topic | Owner | Due |\n"
           "|---|---|---|\n"
           "| Export | Robin | Friday |\n"
           "| Release notes | Sam | Monday |\n\n"
           "> The notes from last time are in the shared folder.\n\n"
           "```\n"
           "release: 2.4.0\n"
           "channel: stable\n"
           "```\n";
}

std::string demoAIOutputMarkdown(const std::string &action, const std::string &title)
{
    if (action == "notes")
        return "# Notes: " + title + "\n\n"
               "## Discussed\n\n"
               "1. The notes from last time\n"
               "2. The next steps\n\n"
               "> Great, then we agree on the next steps and wrap up.\n";
    if (action == "follow_up")
        return "**Subject:** Follow-up on " + title + "\n\n"
               "Hi all,\n\n"
               "thanks for joining. As agreed:\n\n"
               "- Robin ships the export work by *Friday*\n"
               "- Sam drafts the release notes\n\n"
               "> The notes from last time are in the shared folder.\n\n"
               "Best,\nSpeaker A\n";
    if (action == "outline")
        return "# " + title + "\n\n"
               "- Welcome\n"
               "  - Goals of the meeting\n"
               "- Review\n"
               "  - Notes from last time\n"
               "- Next steps\n";
    if (action == "action_items")
        return "## Action items\n\n"
               "| Item | Owner | Status |\n"
               "|---|---|---|\n"
               "| Ship the export work | Robin | Open |\n"
               "| Draft the release notes | Sam | Open |\n\n"
               "Release command:\n\n"
               "```sh\n"
               "git tag v2.4.0 && git push --tags\n"
               "```\n";
    return {};
}

json demoTranslatedUtterances(const json &utterances, const std::string &title, const QString &language)
{
    // " DE " becomes "de", but a regional code such as "de-AT" matches no table entry and ends up
    // as the mark "[de-at] ".
    const QString code = language.trimmed().toLower();
    json translated = json::array();
    qsizetype index = 0;
    // Iterates over copies, so the input stays untouched and the speaker and times carry over.
    for (json utterance : utterances) {
        // Position, wording and title must all match. For the title "Budget" and "de", the first
        // turn becomes "Danke, dass ihr dabei seid. Gehen wir Budget durch."; an edited turn, or
        // one after the third, only gets the mark.
        const bool known = meetingSentences().contains(code) && index < meetingSentences().value(code).size() &&
                           utterance.value("text", std::string()) == sentence(QStringLiteral("en"), index, title);
        utterance["text"] = known ? sentence(code, index, title)
                                  : std::string("[").append(code.toStdString()).append("] ").append(utterance.value("text", std::string()));
        translated.push_back(std::move(utterance));
        ++index;
    }
    return translated;
}

// The line break before each speaker leaves a blank line between turns, which Markdown needs to
// keep them as separate paragraphs. A missing field becomes empty text.
std::string demoFormattedTranscript(const json &utterances, const std::string &heading)
{
    std::string text = "## " + heading + "\n";
    for (const json &utterance : utterances)
        text += "\n**" + utterance.value("speaker", std::string()) + ":** " + utterance.value("text", std::string()) + "\n";
    return text;
}

} // namespace quendel::standin
