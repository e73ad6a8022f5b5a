#include "app/deeplinks.h"

namespace quendel {

namespace {

const QString exportScheme = QStringLiteral("quendel-export");
const QString applicationScheme = QStringLiteral("quendel");

QString schemeOf(const QString &address)
{
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    return colon > 0 ? address.left(colon) : QString();
}

} // namespace

QStringList applicationAddresses(const QStringList &arguments)
{
    QStringList addresses;
    for (const QString &argument : arguments) {
        const QString scheme = schemeOf(argument);
        if (scheme == exportScheme || scheme == applicationScheme)
            addresses.append(argument);
    }
    return addresses;
}

bool isExportCompletionLink(const QString &address)
{
    const QString prefix = exportScheme + QStringLiteral("://");
    if (!address.startsWith(prefix))
        return false;
    const QString rest = address.mid(prefix.size());
    qsizetype hostEnd = rest.size();
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0 && at < hostEnd)
            hostEnd = at;
    }
    return rest.left(hostEnd) == QLatin1String("complete");
}

} // namespace quendel
