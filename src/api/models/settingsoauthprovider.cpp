/*
 * Maps the sign-in providers to their raw texts and display names. One table serves the list of
 * all providers, both directions of the text conversion and the JSON reader, so these can't drift
 * apart. Titles come from a separate switch, which a new provider must also be added to.
 */
#include "api/models/settingsoauthprovider.h"

#include "api/models/rawvaluejson.h"
#include "core/localizedtext.h"

namespace quendel {

namespace {

// The count must match the rows: a surplus row does not compile, but a missing one leaves an entry
// holding Google with a null text.
constexpr RawValueTable<SettingsOAuthProvider, 3> providers{{{
    {SettingsOAuthProvider::Google, "google"},
    {SettingsOAuthProvider::Apple, "apple"},
    {SettingsOAuthProvider::Telegram, "telegram"},
}}};

} // namespace

const QList<SettingsOAuthProvider> &allSettingsOAuthProviders()
{
    static const QList<SettingsOAuthProvider> all = providers.values();
    return all;
}

QString settingsOAuthProviderRawValue(SettingsOAuthProvider provider)
{
    return providers.rawValue(provider);
}

std::optional<SettingsOAuthProvider> settingsOAuthProviderFromRawValue(const QString &text)
{
    return providers.fromRawValue(text);
}

QString settingsOAuthProviderTitle(SettingsOAuthProvider provider)
{
    switch (provider) {
    case SettingsOAuthProvider::Google:
        return localizedText(QStringLiteral("settings.provider.google"), QStringLiteral("Google"));
    case SettingsOAuthProvider::Apple:
        return localizedText(QStringLiteral("settings.provider.apple"), QStringLiteral("Apple"));
    case SettingsOAuthProvider::Telegram:
        return localizedText(QStringLiteral("settings.provider.telegram"), QStringLiteral("Telegram"));
    }
    // Reached only with a value outside the enumeration, which is undefined behaviour; there is no
    // default title.
    Q_UNREACHABLE();
    return {};
}

SettingsOAuthProvider settingsOAuthProviderFromJson(const JsonValue &value)
{
    return decodeRawValue(providers, value, "SettingsOAuthProvider");
}

} // namespace quendel
