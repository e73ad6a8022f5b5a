/*
 * Keeps bookmark lists as JSON bytes in the settings. Loading has two stages: decoding gives up
 * the whole list on a structural error, then each decoded bookmark is compared with the current
 * utterances and dropped alone when it does not fit. Saving checks nothing and replaces what was
 * stored, so saving a loaded list also discards the bookmarks that loading left out.
 */
#include "window/transcriptbookmark.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <cmath>

namespace quendel {

namespace {

/// An integer JSON value; 1.5, text or a missing key are not.
std::optional<qint64> integerValue(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The bound is 2^53, up to which a double holds each integer exactly; it also keeps the cast
    // below within qint64.
    if (std::trunc(number) != number || std::abs(number) > 9007199254740992.0)
        return std::nullopt;
    return qint64(number);
}

// An empty optional means unreadable data, while an empty list comes from a valid empty array. One
// bad element rejects the whole array.
std::optional<QList<TranscriptBookmark>> decodeBookmarks(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<TranscriptBookmark> bookmarks;
    for (const QJsonValue &element : document.array()) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject object = element.toObject();
        const auto index = integerValue(object, QStringLiteral("index"));
        const auto location = integerValue(object, QStringLiteral("location"));
        const auto length = integerValue(object, QStringLiteral("length"));
        if (!index || !location || !length)
            return std::nullopt;
        // The casts can narrow: an index of 4294967296 becomes 0 here, which the comparison
        // further down notices.
        TranscriptBookmark bookmark{int(*index), std::nullopt, int(*location), int(*length)};
        const QJsonValue start = object.value(QStringLiteral("start"));
        // A missing or null start is allowed and stays absent; a start that is present but not an
        // integer rejects the list.
        if (!start.isUndefined() && !start.isNull()) {
            const auto startValue = integerValue(object, QStringLiteral("start"));
            if (!startValue)
                return std::nullopt;
            bookmark.start = *startValue;
        }
        // Values beyond an int's range cannot fit any utterance; they fail the checks below.
        if (*index != bookmark.index || *location != bookmark.location || *length != bookmark.length)
            bookmark.index = -1;
        bookmarks.append(bookmark);
    }
    return bookmarks;
}

bool fits(const TranscriptBookmark &bookmark, const QList<TranscriptUtterance> &utterances)
{
    if (bookmark.index < 0 || bookmark.index >= utterances.size())
        return false;
    const TranscriptUtterance &utterance = utterances[bookmark.index];
    // An absent start differs from any present one, so a bookmark without a start fits only an
    // utterance without one.
    if (bookmark.start != utterance.start)
        return false;
    const qsizetype textLength = utterance.text.trimmed().size();
    // Subtracting the location avoids adding two ints that could overflow. With 10 units of text,
    // location 4 allows a length up to 6, and location 10 allows only 0.
    return bookmark.location >= 0 && bookmark.length >= 0 && bookmark.location <= textLength
        && bookmark.length <= textLength - bookmark.location;
}

} // namespace

QString TranscriptBookmark::id() const
{
    return QStringLiteral("%1:%2:%3").arg(index).arg(location).arg(length);
}

QList<TranscriptBookmark> loadTranscriptBookmarks(const QString &key, const QList<TranscriptUtterance> &utterances,
                                                  QSettings &settings)
{
    const QVariant stored = settings.value(key);
    // The type is checked first because toByteArray() would also convert other types, such as a
    // string.
    if (stored.typeId() != QMetaType::QByteArray)
        return {};
    const auto decoded = decodeBookmarks(stored.toByteArray());
    if (!decoded)
        return {};
    QList<TranscriptBookmark> valid;
    for (const TranscriptBookmark &bookmark : *decoded)
        if (fits(bookmark, utterances))
            valid.append(bookmark);
    return valid;
}

void saveTranscriptBookmarks(const QList<TranscriptBookmark> &bookmarks, const QString &key, QSettings &settings)
{
    if (bookmarks.isEmpty()) {
        settings.remove(key);
        return;
    }
    // Written by hand so the keys keep their order: index, start, location, length.
    QByteArray bytes = "[";
    for (qsizetype i = 0; i < bookmarks.size(); ++i) {
        const TranscriptBookmark &bookmark = bookmarks[i];
        if (i > 0)
            bytes += ',';
        bytes += "{\"index\":" + QByteArray::number(bookmark.index);
        // An absent start is left out instead of written as null; loading reads both the same way.
        if (bookmark.start)
            bytes += ",\"start\":" + QByteArray::number(*bookmark.start);
        bytes += ",\"location\":" + QByteArray::number(bookmark.location) + ",\"length\":"
            + QByteArray::number(bookmark.length) + '}';
    }
    bytes += ']';
    settings.setValue(key, bytes);
}

} // namespace quendel
