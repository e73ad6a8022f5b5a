#pragma once

#include "api/json/jsonobject.h"

#include <QMap>
#include <QString>

namespace quendel {

/// One plan of the plans listing, identified by `id`. The maps keep their keys exactly as sent
/// ("voice_seconds", "enhanced_transcription", "USD" …).
struct BillingPlan {
    QString id;
    QString name;
    QMap<QString, qint64> limits;
    QMap<QString, bool> features;
    /// Minor currency units by currency code, then by interval ("month", "year").
    QMap<QString, QMap<QString, qint64>> prices;
    qint64 seatQuantity = 0;
    QMap<QString, QString> appleProducts;

    bool operator==(const BillingPlan &) const = default;

    static BillingPlan decode(const JsonObject &object);
};

/// The members of a map object read one by one with `read(value)`; a failing member fails the map.
template <typename T, typename Read>
QMap<QString, T> decodeMap(const JsonObject &object, Read &&read)
{
    QMap<QString, T> map;
    for (const auto &[key, value] : object.entries())
        map.insert(key, read(value));
    return map;
}

} // namespace quendel
