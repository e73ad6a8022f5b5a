#include "standin/recordedrequest.h"

namespace quendel::standin {

namespace {

QString decodeComponent(QByteArray bytes, bool plusIsSpace)
{
    if (plusIsSpace)
        bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

} // namespace

QList<QPair<QString, QString>> decodeFormItems(const QByteArray &encoded)
{
    QList<QPair<QString, QString>> items;
    for (const QByteArray &item : encoded.split('&')) {
        if (item.isEmpty())
            continue;
        const qsizetype equals = item.indexOf('=');
        const QByteArray name = equals < 0 ? item : item.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : item.mid(equals + 1);
        items.append({decodeComponent(name, true), decodeComponent(value, true)});
    }
    return items;
}

QString RecordedRequest::path() const
{
    return decodeComponent(rawPath, false);
}

QStringList RecordedRequest::pathSegments() const
{
    QStringList segments;
    const QList<QByteArray> raw = rawPath.split('/');
    for (qsizetype i = 1; i < raw.size(); ++i)
        segments.append(decodeComponent(raw.at(i), false));
    return segments;
}

QList<QPair<QString, QString>> RecordedRequest::queryItems() const
{
    return decodeFormItems(rawQuery);
}

QString RecordedRequest::queryValue(const QString &name) const
{
    for (const auto &[key, value] : queryItems()) {
        if (key == name)
            return value;
    }
    return {};
}

bool RecordedRequest::hasQueryItem(const QString &name) const
{
    for (const auto &item : queryItems()) {
        if (item.first == name)
            return true;
    }
    return false;
}

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QList<QPair<QString, QString>> RecordedRequest::formItems() const
{
    return decodeFormItems(body);
}

nlohmann::json RecordedRequest::jsonBody() const
{
    nlohmann::json parsed = nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    return parsed.is_discarded() ? nlohmann::json() : parsed;
}

} // namespace quendel::standin
