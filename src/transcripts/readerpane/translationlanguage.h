#pragma once

#include <QList>
#include <QString>

namespace quendel {

/// A language a transcript can be translated into: the tag sent to the service and the language's
/// own name as the menu shows it.
struct TranslationLanguage {
    QString code;
    QString label;

    bool operator==(const TranslationLanguage &) const = default;
};

/// The 117 languages of the translation menu, in menu order.
const QList<TranslationLanguage> &translationLanguages();

/// The languages to list for `searchText`: all when it is blank, else those whose label, or else
/// code, contains the trimmed text ignoring letter case but not accents; menu order kept.
QList<TranslationLanguage> filteredTranslationLanguages(const QString &searchText);

/// The localized "Original" row title.
QString originalTranslationTitle();
/// Whether the "Original" row is listed for `searchText`: when blank, or when its title contains it.
bool showsOriginalTranslationRow(const QString &searchText);

} // namespace quendel
