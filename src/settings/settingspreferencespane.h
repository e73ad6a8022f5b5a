#pragma once

#include "settings/applanguage.h"
#include "settings/settingsviewmodel.h"

#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;

namespace quendel {

class SettingsLinkedValueRow;

/// The preferences pane's form: the recording HUD's screen-sharing switch (stored on this computer
/// at once), the application language, the translation language, the collection-sorting block
/// given as `collectionSorting`, and the automation switches. The translation language and the
/// switches of Automation edit the model's draft.
class SettingsPreferencesPane : public QWidget {
    Q_OBJECT
public:
    static inline const QString hideHUDWhenScreenSharingKey = QStringLiteral("recordingHUD.hideWhenScreenSharing");

    /// `languageSettings` opens the desktop's language settings from the App Language row; without
    /// one the row only shows the value.
    SettingsPreferencesPane(SettingsViewModel &model, std::optional<DesktopLanguageSettings> languageSettings,
                            QWidget *collectionSorting, QWidget *parent = nullptr);

    QCheckBox *hideHUDToggle() const { return m_hideHUD; }
    QComboBox *translationPicker() const { return m_translation; }
    QCheckBox *autoTranslateToggle() const { return m_autoTranslate; }
    QCheckBox *autoSummaryToggle() const { return m_autoSummary; }
    QCheckBox *subscribeToggle() const { return m_subscribe; }
    /// Absent without a launcher.
    SettingsLinkedValueRow *appLanguageRow() const { return m_appLanguage; }

private:
    void showOptions();
    void showDraft();

    SettingsViewModel &m_model;
    QCheckBox *m_hideHUD = nullptr;
    SettingsLinkedValueRow *m_appLanguage = nullptr;
    QComboBox *m_translation = nullptr;
    QCheckBox *m_autoTranslate = nullptr;
    QCheckBox *m_autoSummary = nullptr;
    QCheckBox *m_subscribe = nullptr;
    QList<SettingsPickerOption> m_options;
};

} // namespace quendel
