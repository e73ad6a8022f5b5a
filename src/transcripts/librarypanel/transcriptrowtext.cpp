#include "transcripts/librarypanel/transcriptrowtext.h"

#include "core/localizedtext.h"

#include <QLocale>
#include <QRegularExpression>

namespace quendel::transcriptrowtext {

QString starMark()
{
    return QStringLiteral("\u2605 ");
}

QString abbreviatedDateFormat(const QLocale &locale)
{
    // Rows ask for it by the screenful: the pattern is derived once per locale.
    static std::optional<QLocale> derivedFor;
    static QString derived;
    if (derivedFor == locale)
        return derived;
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Weekday names (and what joins them to the date) go; full month names become abbreviations.
    static const QRegularExpression weekday(QStringLiteral("dddd[,\\s]*|[,\\s]*dddd"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    derivedFor = locale;
    derived = format.trimmed();
    return derived;
}

QString dateLabel(const QDateTime &date, const QDateTime &now, const QTimeZone &zone)
{
    return dateLabel(date, now.toTimeZone(zone).date(), zone);
}

QString dateLabel(const QDateTime &date, const QDate &today, const QTimeZone &zone)
{
    const QDate day = date.toTimeZone(zone).date();
    if (day == today)
        return localizedText(QStringLiteral("date.today"), QStringLiteral("Today"));
    if (day == today.addDays(-1))
        return localizedText(QStringLiteral("date.yesterday"), QStringLiteral("Yesterday"));
    const QLocale locale;
    return locale.toString(day, abbreviatedDateFormat(locale));
}

namespace {

bool isSharedCollection(const TranscriptAccessMetadata &access)
{
    return access.sharingSource == QLatin1StringView("shared_collection");
}

bool hasCreatorName(const TranscriptAccessMetadata &access)
{
    return !QStringView(access.creatorDisplayName.value_or(QString())).trimmed().isEmpty()
        || (access.createdByUserUUID && !access.createdByUserUUID->isEmpty());
}

} // namespace

bool hasOwnershipLine(const std::optional<TranscriptAccessMetadata> &access)
{
    return access
        && (isSharedCollection(*access) || access->workspaceType == WorkspaceKind::Organization
            || hasCreatorName(*access));
}

std::optional<QString> ownershipText(const std::optional<TranscriptAccessMetadata> &access)
{
    if (!access)
        return std::nullopt;
    std::optional<QString> name;
    const QString displayName = access->creatorDisplayName.value_or(QString()).trimmed();
    if (!displayName.isEmpty())
        name = displayName;
    else if (access->createdByUserUUID && !access->createdByUserUUID->isEmpty())
        name = access->createdByUserUUID->left(8);

    std::optional<QString> base;
    if (isSharedCollection(*access))
        base = localizedText(QStringLiteral("workspace.content.shared_personal"), QStringLiteral("Shared personal"));
    else if (access->workspaceType == WorkspaceKind::Organization)
        base = localizedText(QStringLiteral("workspace.content.organization_owned"), QStringLiteral("Organization"));

    if (base && name)
        return localizedText(QStringLiteral("workspace.content.created_by"), QStringLiteral("%1 · Created by %2"),
                             {*base, *name});
    if (base)
        return base;
    if (name)
        return localizedText(QStringLiteral("workspace.content.creator_only"), QStringLiteral("Created by %1"), {*name});
    return std::nullopt;
}

std::optional<QDateTime> createdDate(const TranscriptSummary &transcript)
{
    if (!transcript.createdAt)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(*transcript.createdAt * 1000.0), Qt::UTC);
}

QString toolTip(const TranscriptSummary &transcript, const QTimeZone &zone)
{
    QString tip = transcript.displayTitle();
    if (const auto created = createdDate(transcript)) {
        const QLocale locale;
        const QDateTime local = created->toTimeZone(zone);
        tip += QLatin1Char('\n') + locale.toString(local.date(), abbreviatedDateFormat(locale)) + QLatin1Char(' ')
            + locale.toString(local.time(), QLocale::ShortFormat);
    }
    return tip;
}

} // namespace quendel::transcriptrowtext
