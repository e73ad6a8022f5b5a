#pragma once

#include "api/json/jsonobjectwriter.h"

#include <QString>
#include <optional>

namespace quendel {

/// The body of a settings save. Unset fields are left out; "translation_language" is written (as null
/// when unset) only with `includeTranslationLanguage`, which is how the service is told to clear it.
struct SettingsUpdateRequest {
    std::optional<QString> email;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> language;
    std::optional<QString> translationLanguage;
    bool includeTranslationLanguage = false;
    std::optional<bool> autoTranslate;
    std::optional<bool> autoSummary;
    std::optional<bool> subscribe;
    std::optional<QString> dataRegion;

    JsonObjectWriter toJson() const;
};

} // namespace quendel
