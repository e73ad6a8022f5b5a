#include "platform/updates/systemversion.h"

#include <QRegularExpression>
#include <QSysInfo>

namespace quendel {

QString versionTriple(const QString &version)
{
    static const QRegularExpression leadingNumbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const auto match = leadingNumbers.match(version.trimmed());
    QStringList parts;
    for (int group = 1; group <= 3; ++group) {
        const QString number = match.hasMatch() ? match.captured(group) : QString();
        parts.append(number.isEmpty() ? QStringLiteral("0") : QString::number(number.toULongLong()));
    }
    return parts.join(QLatin1Char('.'));
}

QString systemVersionTriple()
{
    return versionTriple(QSysInfo::kernelVersion());
}

} // namespace quendel
