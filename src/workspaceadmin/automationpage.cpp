/*
 * Builds the rows and buttons for one workspace's translation and sorting settings, plus the
 * requests that change them. The input carries up to three objects with the same keys,
 * "effective", "defaults" and "overrides"; build turns each into rows through valueRows, while
 * editAction prefills a form from one of the last two. The setting tables drive both rows and form
 * fields, so the two keep the same order. A null override means that the organization's value
 * applies, which the flags `inheriting` and `ownOverrides` carry through the helpers.
 */
#include "workspaceadmin/automationpage.h"

#include "api/apiurl.h"
#include "core/localizedtext.h"

namespace quendel::automationpage {

namespace {

// The key is both the name looked up in a settings object and the id of the form field. The label
// is English source text: rows pass it through localization, the form takes it as it is.
struct Setting {
    const char *key;
    const char *label;
};

// Kept out of `switches` because its value is a language code with its own list of choices, not on
// or off.
constexpr Setting languageSetting{"translation_language", "Translation language"};
// The order here is the order of the rows and of the form fields. Both are made by looping over
// this table, so an entry added here appears in both.
constexpr Setting switches[] = {
    {"auto_translate", "Auto translate"},
    {"auto_summary", "Auto summary"},
    {"auto_sort_collections", "Automatically sort transcripts"},
    {"auto_sort_allow_sharing", "Allow sorting to expand sharing"},
};
// Also apart from `switches`, since it has three modes instead of two.
constexpr Setting reviewSetting{"auto_sort_review_mode", "Review proposed collections"};

QString inheritText()
{
    return localizedEnglishText("Use organization default");
}

WorkspaceAdminJSON settingsObject(const WorkspaceAdminPageInput &input, const char *name)
{
    return input.value(QStringLiteral("automation")).lookup(QLatin1String(name));
}

// A language by the name the service gives it, as the edit form lists it; the code only when unnamed.
QString languageName(const WorkspaceAdminPageInput &input, const QString &code)
{
    const QString name = input.value(QStringLiteral("languages")).lookup(code).displayText();
    return name.isEmpty() ? code : name;
}

// Language comes first, then the switches, then the review mode, as in editAction. Pass
// `inheriting` as true just for the overrides, where an unset value falls back to the
// organization's.
QList<WorkspaceAdminPageRow> valueRows(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &settings,
                                       bool inheriting)
{
    QList<WorkspaceAdminPageRow> rows;
    const QString code = settings.lookup(QLatin1String(languageSetting.key)).displayText();
    // An empty code stays empty and is not looked up, so that the next step can tell "not set"
    // from a language without a name.
    const QString language = code.isEmpty() ? code : languageName(input, code);
    // With code "de" named "German" the row reads "German". With no code it reads "Use
    // organization default" for the overrides and "None" elsewhere.
    rows.append(labelledRow(localizedEnglishText(languageSetting.label),
                            !language.isEmpty() ? language : inheriting ? inheritText() : localizedEnglishText("None")));
    for (const Setting &setting : switches)
        rows.append(labelledRow(localizedEnglishText(setting.label),
                                switchText(settings.lookup(QLatin1String(setting.key)), inheriting)));
    rows.append(labelledRow(localizedEnglishText(reviewSetting.label),
                            reviewModeText(settings.lookup(QLatin1String(reviewSetting.key)).displayText(), inheriting)));
    return rows;
}

} // namespace

// Null counts as inherited only when `inheriting` is set. Otherwise whatever is not true, null
// included, reads as "Off", the same choice editAction preselects for a default that is null.
QString switchText(const WorkspaceAdminJSON &value, bool inheriting)
{
    if (value.isNull() && inheriting)
        return inheritText();
    return value.isTrue() ? localizedEnglishText("On") : localizedEnglishText("Off");
}

// The order of the tests matters: an empty or unknown mode falls through to the last two lines,
// where it reads as inherited for overrides and as "Only when already categorized" elsewhere. The
// latter agrees with the "manual_only" that editAction preselects for an empty mode.
QString reviewModeText(const QString &mode, bool inheriting)
{
    if (mode == QLatin1String("always"))
        return localizedEnglishText("Always");
    if (mode == QLatin1String("never"))
        return localizedEnglishText("Never");
    if (mode == QLatin1String("manual_only") || !inheriting)
        return localizedEnglishText("Only when already categorized");
    return inheritText();
}

// One form serves both levels. `ownOverrides` selects the source object, the path and whether each
// field offers the inherit choice, so these must change together.
WorkspaceAdminAction editAction(const WorkspaceAdminPageInput &input, bool ownOverrides)
{
    const WorkspaceAdminJSON source = settingsObject(input, ownOverrides ? "overrides" : "defaults");
    // Stands for a null override inside the form. A field's value has to equal one of its choices,
    // so the same text is used for both.
    const QString inherit = QStringLiteral("__inherit__");
    WorkspaceAdminAction action;
    action.title = ownOverrides ? QStringLiteral("Edit Your Overrides") : QStringLiteral("Edit Organization Defaults");
    action.method = "PATCH";
    // The parentheses around the conditional are needed because + binds tighter than ?:. For
    // workspace "w1" the path is "workspaces/w1/member-overrides" or "workspaces/w1/defaults".
    action.path = QStringLiteral("workspaces/") + pathSegment(input.workspaceID)
                  + (ownOverrides ? QStringLiteral("/member-overrides") : QStringLiteral("/defaults"));

    WorkspaceAdminField language;
    language.id = QString::fromLatin1(languageSetting.key);
    language.title = QString::fromLatin1(languageSetting.label);
    const QString currentLanguage = source.lookup(language.id).displayText();
    // An unset default gives the empty value, which is the value of the "None" choice below. This
    // field is therefore not marked required, unlike the others.
    language.value = !currentLanguage.isEmpty() ? currentLanguage : ownOverrides ? inherit : QString();
    language.choices.append(ownOverrides ? qMakePair(inherit, QStringLiteral("Use organization default"))
                                         : qMakePair(QString(), QStringLiteral("None")));
    // Sorted first because the choices are appended in this order, after the inherit or "None"
    // choice.
    WorkspaceAdminJSON::Entries languages = input.value(QStringLiteral("languages")).entries();
    sortEntriesByKey(languages);
    for (const auto &[code, name] : languages)
        language.choices.append({code, name.displayText()});
    action.fields.append(language);

    for (const Setting &setting : switches) {
        WorkspaceAdminField field;
        field.id = QString::fromLatin1(setting.key);
        field.title = QString::fromLatin1(setting.label);
        field.required = true;
        const WorkspaceAdminJSON value = source.lookup(field.id);
        // Null is tested before true so that an unset override shows as inherited. A null value
        // gives "__inherit__" in the overrides form and "__off__" in the defaults form.
        field.value = value.isNull() && ownOverrides ? inherit
                      : value.isTrue()               ? QStringLiteral("__on__")
                                                     : QStringLiteral("__off__");
        if (ownOverrides)
            field.choices.append({inherit, QStringLiteral("Use organization default")});
        field.choices.append({QStringLiteral("__on__"), QStringLiteral("On")});
        field.choices.append({QStringLiteral("__off__"), QStringLiteral("Off")});
        action.fields.append(field);
    }

    WorkspaceAdminField review;
    review.id = QString::fromLatin1(reviewSetting.key);
    review.title = QString::fromLatin1(reviewSetting.label);
    review.required = true;
    const QString mode = source.lookup(review.id).displayText();
    // The fallback for an empty default mode matches what reviewModeText shows in the row, so the
    // form opens on the value the page displays.
    review.value = !mode.isEmpty() ? mode : ownOverrides ? inherit : QStringLiteral("manual_only");
    if (ownOverrides)
        review.choices.append({inherit, QStringLiteral("Use organization default")});
    review.choices.append({QStringLiteral("manual_only"), QStringLiteral("Only when already categorized")});
    review.choices.append({QStringLiteral("always"), QStringLiteral("Always")});
    review.choices.append({QStringLiteral("never"), QStringLiteral("Never")});
    action.fields.append(review);
    return action;
}

// Clears the overrides as a whole: it sends DELETE to the path that editAction patches for them
// and has no fields, just a question to confirm.
WorkspaceAdminAction useOrganizationDefaultsAction(const WorkspaceAdminPageInput &input)
{
    WorkspaceAdminAction action;
    action.title = QStringLiteral("Use Organization Defaults");
    action.submitTitle = action.title;
    action.message = QStringLiteral("Clear your overrides for this organization?");
    action.method = "DELETE";
    action.path = QStringLiteral("workspaces/") + pathSegment(input.workspaceID) + QStringLiteral("/member-overrides");
    return action;
}

WorkspaceAdminPageContent build(const WorkspaceAdminPageInput &input)
{
    WorkspaceAdminPageContent content;
    WorkspaceAdminPageSection effective;
    effective.header = localizedEnglishText("Effective Settings");
    // Passes false because effective values are already settled, so no row here may say "Use
    // organization default".
    effective.rows = valueRows(input, settingsObject(input, "effective"), false);
    content.append(effective);
    // Other members still see the effective values and their own overrides, but neither the
    // defaults nor the button that edits them.
    if (input.isManager()) {
        WorkspaceAdminPageSection defaults;
        defaults.header = localizedEnglishText("Organization Defaults");
        defaults.rows = valueRows(input, settingsObject(input, "defaults"), false);
        defaults.buttons.append({localizedEnglishText("Edit Organization Defaults"), editAction(input, false)});
        defaults.buttonsBelowRows = true;
        content.append(defaults);
    }
    WorkspaceAdminPageSection overrides;
    overrides.header = localizedEnglishText("Your Overrides");
    // Passes true, so settings the user has not overridden are shown as inherited instead of "Off"
    // or "None".
    overrides.rows = valueRows(input, settingsObject(input, "overrides"), true);
    overrides.buttons.append({localizedEnglishText("Edit Your Overrides"), editAction(input, true)});
    overrides.buttons.append({localizedEnglishText("Use Organization Defaults"), useOrganizationDefaultsAction(input)});
    overrides.buttonsBelowRows = true;
    content.append(overrides);
    return content;
}

} // namespace quendel::automationpage
