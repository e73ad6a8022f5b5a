#include "settings/settingspreferencespane.h"

#include "core/localizedtext.h"
#include "core/preferences.h"
#include "settings/settingsfieldrow.h"
#include "settings/settingsfonts.h"
#include "settings/settingshelptext.h"
#include "settings/settingslinkedvaluerow.h"
#include "settings/settingssection.h"
#include "settings/settingstogglerow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace quendel {

namespace {

QWidget *column(QWidget *parent)
{
    auto *widget = new QWidget(parent);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return widget;
}

} // namespace

SettingsPreferencesPane::SettingsPreferencesPane(SettingsViewModel &model,
                                                 std::optional<DesktopLanguageSettings> languageSettings,
                                                 QWidget *collectionSorting, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    QWidget *recording = column(this);
    auto *hideHUD = new SettingsToggleRow(
        localizedText(QStringLiteral("settings.toggle.hide_recording_hud_when_screen_sharing"),
                      QStringLiteral("Hide recording HUD when screen sharing")),
        Preferences::shared().value(hideHUDWhenScreenSharingKey, false).toBool(), recording);
    m_hideHUD = hideHUD->toggle();
    m_hideHUD->setObjectName(QStringLiteral("settingsHideHUDToggle"));
    connect(hideHUD, &SettingsToggleRow::toggled, this,
            [](bool isOn) { Preferences::shared().setValue(hideHUDWhenScreenSharingKey, isOn); });
    recording->layout()->addWidget(hideHUD);
    recording->layout()->addWidget(new SettingsHelpText(localizedText(
        QStringLiteral("settings.recording.hide_hud_help"),
        QStringLiteral("Automatically hide the HUD from your screen while screen sharing or screen recording is active. "
                       "Recording continues, and the HUD returns when sharing ends. Applies immediately on this computer."))));
    layout->addWidget(
        new SettingsSection(localizedText(QStringLiteral("settings.section.recording"), QStringLiteral("Recording")), recording));

    QWidget *language = column(this);
    const QString appLanguageTitle = localizedText(QStringLiteral("settings.field.app_language"), QStringLiteral("App Language"));
    if (languageSettings) {
        m_appLanguage = new SettingsLinkedValueRow(
            appLanguageTitle, appLanguageDisplayName(),
            localizedText(QStringLiteral("settings.app_language.open_help"), QStringLiteral("Open the desktop's language settings")),
            [launcher = *languageSettings] { launcher.open(); }, language);
        m_appLanguage->setObjectName(QStringLiteral("settingsAppLanguage"));
        language->layout()->addWidget(m_appLanguage);
    } else {
        auto *value = new QLabel(appLanguageDisplayName());
        value->setTextFormat(Qt::PlainText);
        value->setObjectName(QStringLiteral("settingsAppLanguageValue"));
        language->layout()->addWidget(new SettingsFieldRow(appLanguageTitle, value, language));
    }
    m_translation = new QComboBox;
    m_translation->setObjectName(QStringLiteral("settingsTranslationPicker"));
    m_translation->setFont(settingsfonts::system13());
    m_translation->setFixedWidth(232);
    connect(m_translation, &QComboBox::activated, this, [this](int index) {
        SettingsDraft draft = m_model.draft();
        draft.translationLanguage = m_translation->itemData(index).toString();
        m_model.setDraft(draft);
    });
    language->layout()->addWidget(new SettingsFieldRow(
        localizedText(QStringLiteral("settings.field.translation"), QStringLiteral("Translation")), m_translation, language));
    layout->addWidget(
        new SettingsSection(localizedText(QStringLiteral("settings.section.language"), QStringLiteral("Language")), language));

    layout->addWidget(new SettingsSection(QStringLiteral("Collection sorting"), collectionSorting));

    QWidget *automation = column(this);
    const auto addToggle = [&](const QString &key, const QString &title, bool SettingsDraft::*field, const QString &name) {
        auto *row = new SettingsToggleRow(localizedText(key, title), m_model.draft().*field, automation);
        row->toggle()->setObjectName(name);
        connect(row, &SettingsToggleRow::toggled, this, [this, field](bool isOn) {
            SettingsDraft draft = m_model.draft();
            draft.*field = isOn;
            m_model.setDraft(draft);
        });
        automation->layout()->addWidget(row);
        return row->toggle();
    };
    m_autoTranslate = addToggle(QStringLiteral("settings.toggle.auto_translate"), QStringLiteral("Auto translate transcripts"),
                                &SettingsDraft::autoTranslate, QStringLiteral("settingsAutoTranslateToggle"));
    m_autoSummary = addToggle(QStringLiteral("settings.toggle.auto_summary"), QStringLiteral("Auto summary"),
                              &SettingsDraft::autoSummary, QStringLiteral("settingsAutoSummaryToggle"));
    m_subscribe = addToggle(QStringLiteral("settings.toggle.subscribe"), QStringLiteral("Subscribe to product updates"),
                            &SettingsDraft::subscribe, QStringLiteral("settingsSubscribeToggle"));
    layout->addWidget(
        new SettingsSection(localizedText(QStringLiteral("settings.section.automation"), QStringLiteral("Automation")), automation));

    connect(&m_model, &SettingsViewModel::settingsChanged, this, &SettingsPreferencesPane::showOptions);
    connect(&m_model, &SettingsViewModel::workspaceAutomationDraftChanged, this, &SettingsPreferencesPane::showOptions);
    connect(&m_model, &SettingsViewModel::draftChanged, this, &SettingsPreferencesPane::showDraft);
    connect(&Preferences::shared(), &Preferences::changed, this, [this](const QString &key) {
        if (key == hideHUDWhenScreenSharingKey)
            m_hideHUD->setChecked(Preferences::shared().value(key, false).toBool());
    });
    showOptions();
}

void SettingsPreferencesPane::showOptions()
{
    const QList<SettingsPickerOption> options = m_model.languageOptions();
    if (options != m_options || m_translation->count() == 0) {
        m_options = options;
        m_translation->clear();
        m_translation->addItem(localizedText(QStringLiteral("common.none"), QStringLiteral("None")), QString());
        for (const SettingsPickerOption &option : m_options)
            m_translation->addItem(option.label, option.code);
    }
    showDraft();
}

void SettingsPreferencesPane::showDraft()
{
    const SettingsDraft &draft = m_model.draft();
    // A typed code the choices lack (a language the service no longer lists) joins them.
    if (m_translation->findData(draft.translationLanguage) < 0)
        showOptions();
    m_translation->setCurrentIndex(m_translation->findData(draft.translationLanguage));
    for (const auto &[toggle, value] : {std::pair{m_autoTranslate, draft.autoTranslate},
                                        std::pair{m_autoSummary, draft.autoSummary}, std::pair{m_subscribe, draft.subscribe}}) {
        if (toggle->isChecked() != value)
            toggle->setChecked(value);
    }
}

} // namespace quendel
