#include "transcripts/readerpane/translationlanguage.h"

#include "core/localizedtext.h"

namespace quendel {

namespace {

bool containsIgnoringCase(const QString &text, const QString &part)
{
    return text.contains(part, Qt::CaseInsensitive);
}

} // namespace

const QList<TranslationLanguage> &translationLanguages()
{
    static const QList<TranslationLanguage> languages = [] {
        const char *const table[][2] = {
            {"en-US", "English (US)"}, {"en-GB", "English (UK)"}, {"es", "Español"}, {"fr", "Français"},
            {"de", "Deutsch"}, {"it", "Italiano"}, {"pt", "Português"}, {"pt-BR", "Português (Brasil)"},
            {"ru", "Русский"}, {"uk", "Українська"}, {"be", "Беларуская"}, {"pl", "Polski"}, {"cs", "Čeština"},
            {"sk", "Slovenčina"}, {"sl", "Slovenščina"}, {"hr", "Hrvatski"}, {"bs", "Bosanski"}, {"sr", "Српски"},
            {"mk", "Македонски"}, {"bg", "Български"}, {"ro", "Română"}, {"hu", "Magyar"}, {"sq", "Shqip"},
            {"el", "Ελληνικά"}, {"tr", "Türkçe"}, {"ka", "ქართული"}, {"hy", "Հայերեն"}, {"az", "Azərbaycanca"},
            {"fa", "فارسی"}, {"ar", "العربية"}, {"he", "עברית"}, {"ku", "Kurdî"}, {"ps", "پښتو"}, {"ur", "اردو"},
            {"hi", "हिन्दी"}, {"bn", "বাংলা"}, {"pa", "ਪੰਜਾਬੀ"}, {"gu", "ગુજરાતી"}, {"mr", "मराठी"}, {"ta", "தமிழ்"},
            {"te", "తెలుగు"}, {"kn", "ಕನ್ನಡ"}, {"ml", "മലയാളം"}, {"si", "සිංහල"}, {"ne", "नेपाली"}, {"dv", "ދިވެހި"},
            {"zh", "中文 (简体)"}, {"zh-TW", "中文 (繁體)"}, {"ja", "日本語"}, {"ko", "한국어"}, {"vi", "Tiếng Việt"},
            {"th", "ไทย"}, {"km", "ភាសាខ្មែរ"}, {"lo", "ລາວ"}, {"my", "မြန်မာ"}, {"id", "Bahasa Indonesia"},
            {"ms", "Bahasa Melayu"}, {"fil", "Filipino"}, {"jv", "Basa Jawa"}, {"su", "Basa Sunda"},
            {"mn", "Монгол"}, {"kk", "Қазақ тілі"}, {"uz", "Oʻzbek"}, {"ky", "Кыргызча"}, {"tg", "Тоҷикӣ"},
            {"tt", "Татар"}, {"am", "አማርኛ"}, {"ti", "ትግርኛ"}, {"om", "Afaan Oromoo"}, {"so", "Soomaali"},
            {"sw", "Kiswahili"}, {"rw", "Ikinyarwanda"}, {"rn", "Ikirundi"}, {"mg", "Malagasy"}, {"ny", "Chichewa"},
            {"lg", "Luganda"}, {"st", "Sesotho"}, {"tn", "Setswana"}, {"xh", "isiXhosa"}, {"zu", "isiZulu"},
            {"ts", "Xitsonga"}, {"yo", "Yorùbá"}, {"ig", "Igbo"}, {"ha", "Hausa"}, {"qu", "Runasimi (Quechua)"},
            {"ay", "Aymar aru"}, {"gn", "Avañe’ẽ"}, {"ht", "Kreyòl ayisyen"}, {"eu", "Euskara"}, {"ca", "Català"},
            {"gl", "Galego"}, {"cy", "Cymraeg"}, {"ga", "Gaeilge"}, {"gd", "Gàidhlig"}, {"mi", "Māori"},
            {"sm", "Gagana Samoa"}, {"to", "Lea faka-Tonga"}, {"fj", "Vosa Vakaviti"}, {"ty", "Reo Tahiti"},
            {"is", "Íslenska"}, {"fo", "Føroyskt"}, {"da", "Dansk"}, {"sv", "Svenska"}, {"nb", "Norsk Bokmål"},
            {"nn", "Norsk Nynorsk"}, {"fi", "Suomi"}, {"et", "Eesti"}, {"lv", "Latviešu"}, {"lt", "Lietuvių"},
            {"nl", "Nederlands"}, {"af", "Afrikaans"}, {"mt", "Malti"}, {"lb", "Lëtzebuergesch"}, {"kw", "Kernewek"},
            {"la", "Latina"}, {"eo", "Esperanto"}, {"br", "Brezhoneg"},
        };
        QList<TranslationLanguage> list;
        for (const auto &row : table)
            list.append({QString::fromUtf8(row[0]), QString::fromUtf8(row[1])});
        return list;
    }();
    return languages;
}

QList<TranslationLanguage> filteredTranslationLanguages(const QString &searchText)
{
    const QString query = searchText.trimmed();
    if (query.isEmpty())
        return translationLanguages();
    QList<TranslationLanguage> matches;
    for (const TranslationLanguage &language : translationLanguages()) {
        if (containsIgnoringCase(language.label, query) || containsIgnoringCase(language.code, query))
            matches.append(language);
    }
    return matches;
}

QString originalTranslationTitle()
{
    return localizedText(QStringLiteral("transcript.translation.original"), QStringLiteral("Original"));
}

bool showsOriginalTranslationRow(const QString &searchText)
{
    const QString query = searchText.trimmed();
    return query.isEmpty() || containsIgnoringCase(originalTranslationTitle(), query);
}

} // namespace quendel
