#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace quendel::standin {

// The generated texts of the demo transcripts: utterances, a summary and the AI outputs in
// Markdown (headings, lists, a table, a code block, a quote), and translations.

/// The three utterances of a demo meeting about `title`.
nlohmann::json demoUtterances(const std::string &title);

/// A full-day workshop of `count` utterances among seven speakers, the same every time: meeting
/// sentences cycled through ten agenda topics, of varying length, with starts and ends in ms that
/// only increase.
nlohmann::json demoWorkshopUtterances(int count);
/// The same workshop with every turn distinct: each ends by noting its own item number in the
/// minutes, so no two texts lay out alike.
nlohmann::json demoDistinctWorkshopUtterances(int count);

/// The summary of a meeting about `title`, in Markdown.
std::string demoSummaryMarkdown(const std::string &title);

/// The output of the AI action `action` ("notes", "follow_up", "outline", "action_items") in
/// Markdown; empty for any other action.
std::string demoAIOutputMarkdown(const std::string &action, const std::string &title);

/// `utterances` (each with "speaker" and "text") in `language`: the demo meeting's own sentences are
/// translated into German, French and Spanish; any other text or language is marked with its code.
nlohmann::json demoTranslatedUtterances(const nlohmann::json &utterances, const std::string &title,
                                        const QString &language);

/// `utterances` as a Markdown transcript ("**Speaker:** text" paragraphs) under a heading.
std::string demoFormattedTranscript(const nlohmann::json &utterances, const std::string &heading);

} // namespace quendel::standin
