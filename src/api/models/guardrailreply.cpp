#include "api/models/guardrailreply.h"

#include "core/localizedtext.h"
#include "core/servicehosts.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>

namespace quendel {

namespace {

// The locale's date without weekday and with the month abbreviated ("Jan 5, 2026"), built from its
// long format since Qt has no abbreviated date style.
QString abbreviatedDateFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("d{3,4}[,.]?\\s*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

// The locale's short time without seconds: some short formats (the C locale's "HH:mm:ss") carry them.
QString minutesTimeFormat(const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    format.remove(seconds);
    return format;
}

QString formattedInstant(double secondsSince1970, const QLocale &locale, const QTimeZone &timeZone)
{
    // A far-off date stands for "indefinitely"; clamping keeps the conversion to milliseconds defined.
    const double seconds = std::clamp(secondsSince1970, -1e14, 1e14);
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0), timeZone);
    return locale.toString(instant.date(), abbreviatedDateFormat(locale)) + QLatin1Char(' ')
        + locale.toString(instant.time(), minutesTimeFormat(locale));
}

} // namespace

QString supportEmailAddress()
{
    static const QString address = ServiceHosts::fromEnvironment().supportEmail;
    return address;
}

std::optional<QString> GuardrailReply::userMessage() const
{
    return userMessage(QLocale(), QTimeZone::systemTimeZone());
}

std::optional<QString> GuardrailReply::userMessage(const QLocale &locale, const QTimeZone &timeZone) const
{
    if (reasonCode != QLatin1String("repeated_prompt_injection") || !blockedUntil)
        return message;
    const QString sentence = QStringLiteral("Your account is suspended until %1 because of repeated attempts "
                                            "to bypass Quendel\u2019s AI safeguards. Contact ")
        + supportEmailAddress() + QStringLiteral(" if you believe this is a mistake.");
    return localizedText(sentence, sentence, {formattedInstant(*blockedUntil, locale, timeZone)});
}

GuardrailReply GuardrailReply::decode(const JsonObject &object)
{
    GuardrailReply reply;
    reply.description = object.optionalString("description");
    reply.reasonCode = object.optionalString("reasonCode");
    reply.message = object.optionalString("message");
    reply.blockedUntil = object.optionalDouble("blockedUntil");
    reply.permanent = object.optionalBool("permanent");
    return reply;
}

} // namespace quendel
