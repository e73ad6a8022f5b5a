#pragma once

#include "api/json/jsonvalue.h"

#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// A sign-in provider that can be linked to the account.
enum class SettingsOAuthProvider { Google, Apple, Telegram };

/// Google, Apple, Telegram, in this order.
const QList<SettingsOAuthProvider> &allSettingsOAuthProviders();

/// "google", "apple" or "telegram"; also the provider's identifier.
QString settingsOAuthProviderRawValue(SettingsOAuthProvider provider);
/// The provider with exactly this raw value (case-sensitive), else nothing.
std::optional<SettingsOAuthProvider> settingsOAuthProviderFromRawValue(const QString &text);
/// The localized display name.
QString settingsOAuthProviderTitle(SettingsOAuthProvider provider);

/// Reads a JSON string holding a raw value; anything else fails.
SettingsOAuthProvider settingsOAuthProviderFromJson(const JsonValue &value);

} // namespace quendel
