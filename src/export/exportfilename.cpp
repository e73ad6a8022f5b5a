#include "export/exportfilename.h"

#include "core/localizedtext.h"

#include <QList>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <unicode/uchar.h>

namespace quendel {

namespace {

/// Linux file systems refuse a name longer than this in bytes.
constexpr qsizetype fileNameBytes = 255;
/// A suffix after the last "." longer than this is part of the name, not its type.
constexpr qsizetype extensionCharacters = 16;

/// `text` cut to at most `bytes` bytes of UTF-8 between two characters as the reader sees them (a
/// letter and its accents stay together), or between code points when one such character is longer.
QString cutToUtf8Bytes(const QString &text, qsizetype bytes)
{
    const auto cut = [&] {
        QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
        qsizetype end = 0;
        qsizetype used = 0;
        for (qsizetype next = boundaries.toNextBoundary(); next > 0; next = boundaries.toNextBoundary()) {
            used += text.sliced(end, next - end).toUtf8().size();
            if (used > bytes)
                break;
            end = next;
        }
        return end;
    };
    qsizetype end = cut();
    if (end == 0) {
        // One character longer than the room: cut between its code points.
        qsizetype used = 0;
        while (end < text.size()) {
            const qsizetype width = text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
            used += text.sliced(end, width).toUtf8().size();
            if (used > bytes)
                break;
            end += width;
        }
    }
    return text.first(end);
}

/// The suffix of `name` from its dot at `dot`, when it reads as a file type: 1 to 16 characters,
/// no space among them.
bool isExtensionAt(const QString &name, qsizetype dot)
{
    const qsizetype length = name.size() - dot - 1;
    return dot >= 0 && length >= 1 && length <= extensionCharacters
        && std::none_of(name.cbegin() + dot + 1, name.cend(), [](QChar character) { return character.isSpace(); });
}

bool isJoiner(char32_t character)
{
    return character == U'\u200C' || character == U'\u200D';
}

/// A character a joiner may stand beside: a letter, a mark (Indic scripts join after a virama) or
/// a symbol (emoji, their skin tones).
bool isJoinable(char32_t character)
{
    const int category = u_charType(UChar32(character));
    return (U_MASK(category) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_SO_MASK | U_GC_SK_MASK)) != 0;
}

/// Without control and format characters as ICU's current table names them, but for zero-width
/// joiners and non-joiners between two joinable characters: "👩‍💻" and Persian or Indic words
/// keep their shape. The Unicode table of Qt 6.4 is older and misses newer format characters.
QList<char32_t> withoutControlsAndFormats(const QList<uint> &characters)
{
    const auto dropped = [](char32_t character) {
        const int category = u_charType(UChar32(character));
        return category == U_CONTROL_CHAR || category == U_FORMAT_CHAR;
    };
    QList<char32_t> visible;
    for (const uint code : characters)
        if (const char32_t character = code; isJoiner(character) || !dropped(character))
            visible.append(character);
    QList<char32_t> kept;
    for (qsizetype at = 0; at < visible.size(); ++at) {
        if (isJoiner(visible.at(at))
            && !(at > 0 && at + 1 < visible.size() && isJoinable(visible.at(at - 1)) && isJoinable(visible.at(at + 1))))
            continue;
        kept.append(visible.at(at));
    }
    return kept;
}

/// `stem` without what a cut may leave at its end and a second reading would take away: spaces
/// (the name is trimmed) and a joiner with nothing after it.
QString withoutLooseEnd(QString stem)
{
    while (!stem.isEmpty() && (stem.back().isSpace() || isJoiner(stem.back().unicode())))
        stem.chop(1);
    return stem;
}

/// `name` within the file system's limit, its extension kept.
QString withinFileNameLimit(const QString &stem, const QString &extension)
{
    if ((stem + extension).toUtf8().size() <= fileNameBytes)
        return stem + extension;
    const QString cut = withoutLooseEnd(cutToUtf8Bytes(stem, fileNameBytes - extension.toUtf8().size()));
    // A cut name may end in what now reads as an extension ("notes  .tail x" cut to "notes  .tail"):
    // its name ends as any name before its extension does.
    const qsizetype dot = cut.lastIndexOf(u'.');
    if (extension.isEmpty() && dot > 0 && isExtensionAt(cut, dot))
        return withoutLooseEnd(cut.first(dot)) + cut.sliced(dot);
    return cut + extension;
}

bool startsSpecially(QChar character)
{
    return character.isSpace() || character == u'-' || character == u'.' || character == u'~' || character == u':';
}

} // namespace

QString ExportFileName::extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 && isExtensionAt(name, dot) ? name.sliced(dot) : QString();
}

QString ExportFileName::suggested(const std::optional<QString> &fileName)
{
    const QString fallback = localizedEnglishText("Transcript");
    if (!fileName)
        return fallback;
    // The name comes from the server: only its last part is taken, and no control character, since a
    // NUL would end the name early when the file is made. Format characters go too: a right-to-left
    // override makes "report\u202Efdp.exe" read as "reportexe.pdf", and zero-width ones hide in a name.
    const QString lastPart = fileName->section(u'/', -1).section(u'\\', -1);
    QList<char32_t> kept = withoutControlsAndFormats(lastPart.toUcs4());
    std::replace(kept.begin(), kept.end(), U'"', U'\'');
    const QString name = QString::fromUcs4(kept.constData(), kept.size()).trimmed();
    // ".pdf" alone is a type without a name, not a hidden file of that name.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = isExtensionAt(name, dot) ? name.sliced(dot) : QString();
    QString stem = name.first(name.size() - extension.size());
    qsizetype start = 0;
    while (start < stem.size() && startsSpecially(stem.at(start)))
        ++start;
    stem = stem.sliced(start).trimmed();
    return withinFileNameLimit(stem.isEmpty() ? fallback : stem, extension);
}

} // namespace quendel
