#pragma once

#include "api/json/jsonobject.h"

#include <QString>
#include <optional>

namespace quendel {

/// The service's report of a move of the account's stored data to another region.
struct SettingsDataRegionMigration {
    std::optional<QString> migrationId;
    std::optional<QString> fromRegion;
    QString toRegion = QStringLiteral("eu");
    std::optional<QString> targetBucket;
    std::optional<QString> source;
    std::optional<QString> requestedBy;
    /// Free text ("queued" when absent).
    QString status = QStringLiteral("queued");
    std::optional<QString> errorMessage;
    /// Seconds since 1970 (UTC).
    std::optional<double> createdAt;
    std::optional<double> startedAt;
    std::optional<double> finishedAt;
    std::optional<double> updatedAt;

    bool operator==(const SettingsDataRegionMigration &) const = default;

    static SettingsDataRegionMigration decode(const JsonObject &object);
};

/// The account's preferences as the settings report them.
struct SettingsPreferences {
    QString language = QStringLiteral("en");
    std::optional<QString> translationLanguage;
    bool autoTranslate = false;
    bool autoSummary = false;
    bool subscribe = false;
    std::optional<QString> countryCode;
    QString dataRegion = QStringLiteral("eu");
    std::optional<QString> dataRegionSource;
    /// Seconds since 1970 (UTC).
    std::optional<double> dataRegionUpdatedAt;
    std::optional<SettingsDataRegionMigration> dataRegionMigration;

    bool operator==(const SettingsPreferences &) const = default;

    /// Fails only for a "data_region_migration" that is present and not an object.
    static SettingsPreferences decode(const JsonObject &object);
};

} // namespace quendel
