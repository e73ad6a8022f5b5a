#pragma once

#include <QLocale>
#include <QString>

namespace quendel {

/// The words for an export's content type: "summary" is "Summary", "notes" "Meeting notes",
/// "action_items" "Action items", "follow_up" "Follow up", "outline" "Outline", "utterances"
/// "Transcript with speakers"; any other value (compared exactly) is "Transcript".
QString exportContentLabel(const QString &contentType);

/// The name of the language `code` in `locale`'s language ("de" in English: "German"); the code
/// itself when there is no name for it.
QString exportLanguageName(const QString &code, const QLocale &locale = QLocale());

/// The line under an export's title: the content label, and unless `language` is "default", " · "
/// and the language's name.
QString exportSectionLine(const QString &contentType, const QString &language, const QLocale &locale = QLocale());

} // namespace quendel
