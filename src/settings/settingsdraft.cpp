/*
 * Turns a settings reply into the flat draft that the forms edit, trims such a draft, and compares
 * two of them.
 */
#include "settings/settingsdraft.h"

#include "api/models/settingsresponse.h"

namespace quendel {

namespace {

bool canonicallyEqual(const QString &left, const QString &right)
{
    // Identical strings settle the matter at once; only differing ones pay for the normalization.
    return left == right
        || left.normalized(QString::NormalizationForm_C) == right.normalized(QString::NormalizationForm_C);
}

} // namespace

SettingsDraft SettingsDraft::fromSettings(const SettingsResponse &settings)
{
    SettingsDraft draft;
    draft.email = settings.profile.email.value_or(QString());
    draft.firstName = settings.profile.firstName;
    draft.lastName = settings.profile.lastName;
    draft.translationLanguage = settings.preferences.translationLanguage.value_or(QString());
    draft.autoTranslate = settings.preferences.autoTranslate;
    draft.autoSummary = settings.preferences.autoSummary;
    draft.subscribe = settings.preferences.subscribe;
    draft.dataRegion = settings.preferences.dataRegion;
    return draft;
}

SettingsDraft SettingsDraft::normalized() const
{
    // Starting from a full copy carries the three flags over; only the texts are then replaced.
    SettingsDraft copy = *this;
    copy.email = email.trimmed();
    copy.firstName = firstName.trimmed();
    copy.lastName = lastName.trimmed();
    copy.translationLanguage = translationLanguage.trimmed();
    copy.dataRegion = dataRegion.trimmed();
    return copy;
}

bool SettingsDraft::operator==(const SettingsDraft &other) const
{
    // The cheap flags are compared first. White space still counts here: " Ann" and "Ann" differ
    // until both drafts have gone through `normalized`.
    return autoTranslate == other.autoTranslate && autoSummary == other.autoSummary && subscribe == other.subscribe
        && canonicallyEqual(email, other.email) && canonicallyEqual(firstName, other.firstName)
        && canonicallyEqual(lastName, other.lastName) && canonicallyEqual(translationLanguage, other.translationLanguage)
        && canonicallyEqual(dataRegion, other.dataRegion);
}

} // namespace quendel
