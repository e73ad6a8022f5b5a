#include "standin/routepattern.h"

#include <QList>

namespace quendel::standin {

bool matchRoutePattern(const QByteArray &pattern, const QByteArray &rawPath, QMap<QString, QString> *params)
{
    const QList<QByteArray> wanted = pattern.split('/');
    const QList<QByteArray> given = rawPath.split('/');
    if (wanted.size() != given.size())
        return false;
    QMap<QString, QString> found;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const QByteArray &segment = wanted.at(i);
        if (segment.size() > 2 && segment.startsWith('{') && segment.endsWith('}')) {
            if (given.at(i).isEmpty())
                return false;
            found.insert(QString::fromUtf8(segment.mid(1, segment.size() - 2)),
                         QString::fromUtf8(QByteArray::fromPercentEncoding(given.at(i))));
        } else if (segment != given.at(i)) {
            return false;
        }
    }
    if (params)
        *params = found;
    return true;
}

} // namespace quendel::standin
