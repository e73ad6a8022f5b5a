#pragma once

#include "api/models/settingsoauthprovider.h"
#include "api/models/settingsresponse.h"
#include "core/cancellationtoken.h"
#include "settings/settingsdraft.h"
#include "settings/workspaceautomationdraft.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

namespace quendel {

class APIClient;
class Clock;
class WorkspaceStore;

/// One choice of a settings picker: the value stored and the text shown.
struct SettingsPickerOption {
    QString code;
    QString label;

    bool operator==(const SettingsPickerOption &) const = default;
};

/// The operation whose outcome the model's error or status message reports.
enum class SettingsOperation { Load, Save, Unlink, WorkspaceAutomation };

/// The state behind the account, preferences, region and connections panes: the settings as last
/// received, the draft the panes edit beside the copy last received (`originalDraft`), the save with
/// its short confirmation, the unlinking of sign-in methods and the member's automation overrides
/// in the selected organization workspace. Failures become `errorMessage` and a log line; every
/// operation guards only against itself. Main thread.
class SettingsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasSettings READ hasSettings NOTIFY settingsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isSavingSettings READ isSavingSettings NOTIFY isSavingSettingsChanged)
    Q_PROPERTY(bool isLoadingWorkspaceAutomation READ isLoadingWorkspaceAutomation NOTIFY isLoadingWorkspaceAutomationChanged)
    Q_PROPERTY(bool hasChanges READ hasChanges NOTIFY draftChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(QString statusMessage READ statusMessageText NOTIFY statusMessageChanged)
    Q_PROPERTY(QString settingsSaveConfirmation READ settingsSaveConfirmationText NOTIFY settingsSaveConfirmationChanged)

public:
    static constexpr std::chrono::seconds saveConfirmationDuration{3};

    /// `clock` times the save confirmation. Every reference must outlive the model.
    SettingsViewModel(APIClient &apiClient, WorkspaceStore &workspaceStore, Clock &clock, QObject *parent = nullptr);
    ~SettingsViewModel() override;

    const std::optional<SettingsResponse> &settings() const { return m_settings; }
    bool hasSettings() const { return m_settings.has_value(); }
    const SettingsDraft &draft() const { return m_draft; }
    const SettingsDraft &originalDraft() const { return m_originalDraft; }
    /// The panes' edits; the save sends what differs from `originalDraft`.
    void setDraft(const SettingsDraft &draft);
    /// True when the normalized draft differs from the normalized original.
    bool hasChanges() const;
    bool isLoading() const { return m_isLoading; }
    bool isSavingSettings() const { return m_isSavingSettings; }
    const std::optional<SettingsOAuthProvider> &unlinkingProvider() const { return m_unlinkingProvider; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &statusMessage() const { return m_statusMessage; }
    const std::optional<QString> &settingsSaveConfirmation() const { return m_saveConfirmation; }
    /// The operation that set the current error or status message (meaningless while both are empty).
    SettingsOperation messageOperation() const { return m_messageOperation; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    QString statusMessageText() const { return m_statusMessage.value_or(QString()); }
    QString settingsSaveConfirmationText() const { return m_saveConfirmation.value_or(QString()); }
    const WorkspaceAutomationDraft &workspaceAutomationDraft() const { return m_automationDraft; }
    bool isLoadingWorkspaceAutomation() const { return m_isLoadingWorkspaceAutomation; }
    /// The id hashes of the Google calendars the service marks selected.
    const QSet<QString> &selectedCalendarHashes() const { return m_selectedCalendarHashes; }

    /// Loads the settings, then the automation overrides. Returns at once while a load runs.
    QCoro::Task<void> load();
    /// The member's overrides in the selected organization workspace; in the personal one the
    /// draft follows the workspace at once, without a request.
    QCoro::Task<void> loadWorkspaceAutomation();
    /// Sends the draft when it has changes. The data region is sent only when the user chose
    /// another one than the loaded one, so that no save asks the service to move the account's data
    /// by accident.
    QCoro::Task<void> save();
    /// Unlinks one sign-in method; returns at once while an unlink runs.
    QCoro::Task<void> unlink(SettingsOAuthProvider provider);
    /// Back to the state of a new model (requests in flight are not stopped).
    void reset();

    /// The translation-language choices, sorted by label in the current locale, ignoring case.
    QList<SettingsPickerOption> languageOptions() const;
    /// The data-region choices: "us", then "eu", then the others in the service's order.
    QList<SettingsPickerOption> regionOptions() const;
    /// The provider's linked flag; none while no settings are loaded.
    std::optional<bool> isLinked(SettingsOAuthProvider provider) const;
    /// Replaces the calendar selection by what the service marks selected in `connection`.
    void applyCalendarSelection(const SettingsGoogleCalendarConnection &connection);

Q_SIGNALS:
    void settingsChanged();
    void draftChanged();
    void isLoadingChanged();
    void isSavingSettingsChanged();
    void unlinkingProviderChanged();
    void errorMessageChanged();
    void statusMessageChanged();
    void settingsSaveConfirmationChanged();
    void workspaceAutomationDraftChanged();
    void isLoadingWorkspaceAutomationChanged();
    void selectedCalendarHashesChanged();

private:
    void applySettings(const SettingsResponse &settings);
    void setAutomationDraft(const WorkspaceAutomationDraft &draft);
    void setLoading(bool loading);
    void setSaving(bool saving);
    void setUnlinkingProvider(std::optional<SettingsOAuthProvider> provider);
    void setLoadingAutomation(bool loading);
    void setErrorMessage(std::optional<QString> message, SettingsOperation operation);
    void setStatusMessage(std::optional<QString> message, SettingsOperation operation);
    void setSaveConfirmation(std::optional<QString> text);
    void clearMessages();
    void cancelSaveConfirmation();
    void showSaveConfirmation();
    QCoro::Task<void> clearSaveConfirmationLater(CancellationToken token);

    APIClient &m_apiClient;
    WorkspaceStore &m_workspaceStore;
    Clock &m_clock;
    std::optional<SettingsResponse> m_settings;
    SettingsDraft m_draft;
    SettingsDraft m_originalDraft;
    bool m_isLoading = false;
    bool m_isSavingSettings = false;
    std::optional<SettingsOAuthProvider> m_unlinkingProvider;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_statusMessage;
    SettingsOperation m_messageOperation = SettingsOperation::Load;
    std::optional<QString> m_saveConfirmation;
    WorkspaceAutomationDraft m_automationDraft;
    bool m_isLoadingWorkspaceAutomation = false;
    QSet<QString> m_selectedCalendarHashes;
    ScopedCancellation m_saveConfirmationTimer;
};

} // namespace quendel
