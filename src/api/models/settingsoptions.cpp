/*
 * Decodes the code-to-label maps behind the settings pickers. A helper reads a map and keeps "not
 * sent" apart from "sent but empty", since only the first brings in the built-in choices. The maps
 * sort by code, so "eu" comes before "us" whatever the insertion order.
 */
#include "api/models/settingsoptions.h"

#include "core/localizedtext.h"

namespace quendel {

namespace {

std::optional<QMap<QString, QString>> stringMap(const JsonObject &object, std::string_view key)
{
    const auto map = object.optionalObject(key);
    if (!map)
        return std::nullopt;
    QMap<QString, QString> result;
    // A single label that is not a string fails the whole map instead of being skipped.
    for (const auto &[wireKey, value] : map->entries())
        result.insert(wireKey, value.requiredString());
    return result;
}

} // namespace

SettingsOptions SettingsOptions::decode(const JsonObject &object)
{
    SettingsOptions options;
    if (auto languages = stringMap(object, "languages")) {
        options.languages = std::move(*languages);
    } else {
        // The label is translated at this moment and stored as text, so a later change of language
        // does not alter it.
        options.languages.insert(QStringLiteral("en"),
                                 localizedText(QStringLiteral("language.english"), QStringLiteral("English")));
    }
    if (auto regions = stringMap(object, "dataRegions")) {
        options.dataRegions = std::move(*regions);
    } else {
        options.dataRegions.insert(
            QStringLiteral("us"),
            localizedText(QStringLiteral("region.united_states"), QStringLiteral("United States")));
        options.dataRegions.insert(QStringLiteral("eu"),
                                   localizedText(QStringLiteral("region.europe"), QStringLiteral("Europe")));
    }
    return options;
}

} // namespace quendel
