#include "transcripts/librarypanel/collectionsymbol.h"

#include <QHash>

namespace quendel {

QString collectionSymbolName(const QString &icon)
{
    static const QHash<QString, QString> symbols{
        {QStringLiteral("fa-folder"), QStringLiteral("folder")},
        {QStringLiteral("fa-star"), QStringLiteral("star")},
        {QStringLiteral("fa-briefcase"), QStringLiteral("briefcase")},
        {QStringLiteral("fa-users"), QStringLiteral("person.2")},
        {QStringLiteral("fa-user"), QStringLiteral("person")},
        {QStringLiteral("fa-calendar"), QStringLiteral("calendar")},
        {QStringLiteral("fa-book"), QStringLiteral("book.closed")},
        {QStringLiteral("fa-lightbulb-o"), QStringLiteral("lightbulb")},
        {QStringLiteral("fa-heart"), QStringLiteral("heart")},
        {QStringLiteral("fa-flag"), QStringLiteral("flag")},
        {QStringLiteral("fa-tag"), QStringLiteral("tag")},
        {QStringLiteral("fa-bookmark"), QStringLiteral("bookmark")},
        {QStringLiteral("fa-graduation-cap"), QStringLiteral("graduationcap")},
        {QStringLiteral("fa-globe"), QStringLiteral("globe")},
        {QStringLiteral("fa-microphone"), QStringLiteral("mic")},
        {QStringLiteral("fa-video-camera"), QStringLiteral("video")},
    };
    return symbols.value(icon, QStringLiteral("folder"));
}

} // namespace quendel
