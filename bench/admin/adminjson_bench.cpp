// Reading a 5,000-event audit page: the administration JSON value (decode, then `id` and
// `displayText` of every event) against QJsonDocument::fromJson of the same bytes with plain
// QJsonObject lookups, timed in turns. The value aims to stay within 3 times the plain parse.

#include "workspaceadmin/workspaceadminjson.h"
#include "../inturns.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

using namespace quendel;

namespace {

QByteArray auditPage()
{
    QByteArray text = "{\"events\":[";
    for (int index = 0; index < 5000; ++index) {
        if (index > 0)
            text += ',';
        const QByteArray number = QByteArray::number(index);
        text += "{\"event_uuid\":\"evt-" + number + "\",\"event_type\":\"workspace.member.joined\""
                ",\"actor_user_uuid\":\"0f0e0d0c-1111-4222-8333-444455556666\",\"target_type\":\"user\""
                ",\"target_identifier\":\"target-" + number + "\",\"created_at\":" + QByteArray::number(1712345678.901 + index, 'f', 3) + "}";
    }
    text += "],\"next_cursor\":1712345678901}";
    return text;
}

// The same text `displayText` gives a number: locale grouping, at most two fraction digits.
QString localeNumber(const QLocale &locale, double value)
{
    QString text = locale.toString(value, 'f', 2);
    while (text.endsWith(locale.zeroDigit()))
        text.chop(1);
    if (text.endsWith(locale.decimalPoint()))
        text.chop(locale.decimalPoint().size());
    return text;
}

qint64 adminValue(const QByteArray &bytes)
{
    const WorkspaceAdminJSON page = WorkspaceAdminJSON::parse(bytes);
    qint64 sum = 0;
    for (const WorkspaceAdminJSON &event : page.lookup(QStringLiteral("events")).elements()) {
        sum += event.id().size();
        sum += event.lookup(QStringLiteral("event_type")).displayText().size();
        sum += event.lookup(QStringLiteral("created_at")).displayText().size();
    }
    return sum;
}

qint64 plainQtJson(const QByteArray &bytes)
{
    const QLocale locale;
    const QJsonObject page = QJsonDocument::fromJson(bytes).object();
    qint64 sum = 0;
    for (const QJsonValue &value : page.value(QLatin1String("events")).toArray()) {
        const QJsonObject event = value.toObject();
        for (const char *key : {"uuid", "user_uuid", "event_uuid"}) {
            const QString id = event.value(QLatin1String(key)).toString();
            if (!id.isEmpty()) {
                sum += id.size();
                break;
            }
        }
        sum += event.value(QLatin1String("event_type")).toString().size();
        sum += localeNumber(locale, event.value(QLatin1String("created_at")).toDouble()).size();
    }
    return sum;
}

} // namespace

int main()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QByteArray bytes = auditPage();
    return bench::compareInTurns("Reading a 5,000-event audit page (" + std::to_string(bytes.size() / 1024) + " KB)",
                                 {
                                     {"WorkspaceAdminJSON", [&] { return adminValue(bytes); }},
                                     {"QJsonDocument + QJsonObject", [&] { return plainQtJson(bytes); }, 3.0},
                                 },
                                 30);
}
