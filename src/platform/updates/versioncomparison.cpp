/*
 * Orders two version texts by splitting each into typed runs and comparing these pairwise; the
 * first difference decides. Only if the common stretch is equal does the rest of the longer text
 * count. That rest is judged from the longer text's side, so the answer is turned round when the
 * second text is the longer one.
 */
#include "platform/updates/versioncomparison.h"

#include <QList>

namespace quendel {

namespace {

struct VersionPart {
    enum class Type { Number, Letters, Separator };
    Type type;
    QString text;
};

QList<VersionPart> splitVersion(const QString &version)
{
    QList<VersionPart> parts;
    for (const QChar c : version) {
        const auto type = c.isDigit() ? VersionPart::Type::Number
            : c.isLetter()            ? VersionPart::Type::Letters
                                      : VersionPart::Type::Separator;
        // Separators never join: "1..2" gives four parts, while "1.10b2" gives 1, ".", 10, "b" and
        // 2.
        if (type != VersionPart::Type::Separator && !parts.isEmpty() && parts.last().type == type)
            parts.last().text.append(c);
        else
            parts.append(VersionPart{type, QString(c)});
    }
    return parts;
}

// Compares digit runs as numbers of any length: leading zeros dropped, then by length, then by text.
int compareNumbers(QString a, QString b)
{
    // One digit always stays, so "000" becomes "0" and equals it. "007" against "12" becomes "7"
    // against "12", and the shorter is smaller.
    while (a.size() > 1 && a.startsWith(QLatin1Char('0')))
        a.remove(0, 1);
    while (b.size() > 1 && b.startsWith(QLatin1Char('0')))
        b.remove(0, 1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

int rank(VersionPart::Type type)
{
    // Decides between parts of different types: "1b" is older than "1.0", as letters rank below
    // the separator.
    switch (type) {
    case VersionPart::Type::Letters:
        return 0;
    case VersionPart::Type::Separator:
        return 1;
    case VersionPart::Type::Number:
        return 2;
    }
    return 0;
}

// The order that the remaining parts of the longer text give it against the shorter one.
VersionOrder orderOfRest(const QList<VersionPart> &parts, qsizetype from)
{
    // Separators and zeros are passed over until a part tells: ".0.1" gives Newer, ".0b1" gives
    // Older.
    for (qsizetype i = from; i < parts.size(); ++i) {
        const auto &part = parts[i];
        if (part.type == VersionPart::Type::Letters)
            return VersionOrder::Older;
        if (part.type == VersionPart::Type::Number && compareNumbers(part.text, QStringLiteral("0")) != 0)
            return VersionOrder::Newer;
    }
    return VersionOrder::Same;
}

VersionOrder invert(VersionOrder order)
{
    return order == VersionOrder::Older ? VersionOrder::Newer
        : order == VersionOrder::Newer  ? VersionOrder::Older
                                        : VersionOrder::Same;
}

} // namespace

VersionOrder compareVersions(const QString &first, const QString &second)
{
    const auto a = splitVersion(first);
    const auto b = splitVersion(second);
    const qsizetype common = std::min(a.size(), b.size());
    // Two separators count as equal whatever their characters, so "1-2" and "1.2" are the same.
    for (qsizetype i = 0; i < common; ++i) {
        int result = 0;
        if (a[i].type != b[i].type)
            result = rank(a[i].type) < rank(b[i].type) ? -1 : 1;
        else if (a[i].type == VersionPart::Type::Number)
            result = compareNumbers(a[i].text, b[i].text);
        else if (a[i].type == VersionPart::Type::Letters)
            result = a[i].text.compare(b[i].text);
        if (result != 0)
            return result < 0 ? VersionOrder::Older : VersionOrder::Newer;
    }
    if (a.size() > common)
        return orderOfRest(a, common);
    // For "1.0" against "1.0b1" the rest "b1" makes the second text Older, hence the first Newer.
    if (b.size() > common)
        return invert(orderOfRest(b, common));
    return VersionOrder::Same;
}

} // namespace quendel
