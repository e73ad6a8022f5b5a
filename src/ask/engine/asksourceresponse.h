#pragma once

#include "api/json/jsonobject.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QtGlobal>
#include <optional>

namespace quendel::ask {

/// One page of a cited transcript's text, with the address of its audio.
struct AskSourceResponse {
    struct Item {
        QString text;
        static Item decode(const JsonObject &object) { return {object.requiredString("text")}; }
    };

    QString title;
    QList<Item> items;
    std::optional<qint64> nextOffset;
    std::optional<QUrl> audioUrl;

    static AskSourceResponse decode(const JsonObject &object);
};

} // namespace quendel::ask
