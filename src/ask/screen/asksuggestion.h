#pragma once

#include <QList>
#include <QString>

namespace quendel {

/// A question the Ask home offers as a chip. The title and the prompt are English texts, each its
/// own translation key, looked up when shown or asked.
struct AskSuggestion {
    QString title;
    QString symbol;
    QString prompt;
    bool operator==(const AskSuggestion &) const = default;
};

/// The six suggestions of the Ask home, in display order; titles are unique.
const QList<AskSuggestion> &defaultAskSuggestions();

} // namespace quendel
