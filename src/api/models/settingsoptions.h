#pragma once

#include "api/json/jsonobject.h"

#include <QMap>
#include <QString>

namespace quendel {

/// The choices the settings pickers offer: code to display label, the codes exactly as sent.
struct SettingsOptions {
    QMap<QString, QString> languages;
    QMap<QString, QString> dataRegions;

    bool operator==(const SettingsOptions &) const = default;

    /// An absent or null map takes a localized fallback (English; United States and Europe); a present
    /// empty map stays empty. A map that is not an object of strings fails.
    static SettingsOptions decode(const JsonObject &object);
};

} // namespace quendel
