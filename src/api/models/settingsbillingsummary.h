#pragma once

#include "api/json/jsonobject.h"

#include <QString>
#include <optional>

namespace quendel {

/// The service's summary of the account's plan, billing period and usage; the `…Label` fields are texts
/// the service already formatted. Never fails: unusable values take the defaults.
struct SettingsBillingSummary {
    QString plan = QStringLiteral("Unknown");
    std::optional<QString> planKey;
    std::optional<QString> status;
    /// Seconds since 1970 (UTC).
    std::optional<double> periodStart;
    std::optional<double> periodEnd;
    std::optional<QString> periodStartLabel;
    std::optional<QString> periodEndLabel;
    std::optional<QString> voiceLabel;
    double voicePercent = 0;
    std::optional<QString> voicePercentLabel;
    std::optional<QString> aiLabel;
    double aiPercent = 0;
    std::optional<QString> aiPercentLabel;
    bool cancelAtPeriodEnd = false;

    bool operator==(const SettingsBillingSummary &) const = default;

    static SettingsBillingSummary decode(const JsonObject &object);
};

} // namespace quendel
