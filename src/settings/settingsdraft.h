#pragma once

#include <QString>

namespace quendel {

struct SettingsResponse;

/// The editable copy of the account settings that the account, preferences and region panes bind
/// to. Two drafts are equal when their flags are and their texts are canonically equivalent
/// (compared in Unicode NFC), so "é" typed as "e" and a combining accent matches a stored "é".
struct SettingsDraft {
    QString email;
    QString firstName;
    QString lastName;
    /// Empty for no translation.
    QString translationLanguage;
    bool autoTranslate = false;
    bool autoSummary = false;
    bool subscribe = false;
    QString dataRegion = QStringLiteral("eu");

    /// The draft of a settings reply: an absent e-mail or translation language reads as "".
    static SettingsDraft fromSettings(const SettingsResponse &settings);

    /// A copy with white space and line breaks trimmed from both ends of every text.
    SettingsDraft normalized() const;

    bool operator==(const SettingsDraft &other) const;
};

} // namespace quendel
