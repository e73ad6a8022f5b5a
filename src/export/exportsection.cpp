/*
 * Builds the words that describe what an export contains and in which language. exportSectionLine
 * joins a label looked up in a fixed table with a language name that ICU supplies. Nothing is kept
 * between calls, and input that cannot be resolved still gives text: the fallback label for a
 * content type, the code itself for a language.
 */
#include "export/exportsection.h"

#include "core/icutext.h"
#include "core/localizedtext.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace quendel {

QString exportContentLabel(const QString &contentType)
{
    static const std::pair<const char *, const char *> labels[] = {
        {"summary", "Summary"},   {"notes", "Meeting notes"}, {"action_items", "Action items"},
        {"follow_up", "Follow up"}, {"outline", "Outline"},     {"utterances", "Transcript with speakers"},
    };
    for (const auto &[type, label] : labels) {
        if (contentType == QLatin1String(type))
            return localizedEnglishText(label);
    }
    return localizedEnglishText("Transcript");
}

QString exportLanguageName(const QString &code, const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale language = icu::Locale::forLanguageTag(code.toStdString(), status);
    // A tag such as "und" parses without an error yet leaves the language part empty, so the
    // status alone would not catch it.
    if (U_FAILURE(status) || language.isBogus() || QString::fromLatin1(language.getLanguage()).isEmpty())
        return code;
    const icu::Locale display = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    if (U_FAILURE(status))
        return code;
    icu::UnicodeString name;
    language.getDisplayName(display, name);
    const QString text = icutext::fromIcu(name);
    // ICU falls back to the code's own letters for a language it has no name for.
    const QString bare = QString::fromLatin1(language.getBaseName()).replace(u'_', u'-');
    // The last test catches a partly translated name: an unknown language with a known region can
    // come back as its letters followed by the region in brackets.
    if (text.isEmpty() || text.compare(code, Qt::CaseInsensitive) == 0 || text.compare(bare, Qt::CaseInsensitive) == 0
        || text.startsWith(QString::fromLatin1(language.getLanguage()) + u' '))
        return code;
    return text;
}

QString exportSectionLine(const QString &contentType, const QString &language, const QLocale &locale)
{
    const QString label = exportContentLabel(contentType);
    if (language == QLatin1String("default"))
        return label;
    return label + QStringLiteral(" · ") + exportLanguageName(language, locale);
}

} // namespace quendel
