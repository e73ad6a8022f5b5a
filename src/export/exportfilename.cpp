#include "export/exportfilename.h"

#include "core/localizedtext.h"

#include <QList>
#include <QTextBoundaryFinder>
#include <algorithm>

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

/// `name` within the file system's limit, its extension kept.
QString withinFileNameLimit(const QString &stem, const QString &extension)
{
    if ((stem + extension).toUtf8().size() <= fileNameBytes)
        return stem + extension;
    return cutToUtf8Bytes(stem, fileNameBytes - extension.toUtf8().size()) + extension;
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
    QList<char32_t> kept;
    for (const char32_t character : lastPart.toUcs4()) {
        const QChar::Category category = QChar::category(character);
        if (category != QChar::Other_Control && category != QChar::Other_Format)
            kept.append(character == U'"' ? U'\'' : character);
    }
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
