#pragma once

#include "api/endpoints/sortingrecords.h"
#include "core/cancellationtoken.h"

#include <QUuid>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace quendel {

class APIClient;
class ActivityIndicator;

/// The "Collection sorting" block of the settings: whether new transcripts are sorted into
/// collections, whether sorting may expand sharing, and when proposals wait for review, each
/// able to follow the organization's default in a team workspace. It loads when shown and again
/// whenever the workspace context (the API client's cache scope key) changed, and saves every
/// change (PATCH with all three values), putting the pickers back when the save fails. Saves never
/// overlap: the pickers stay usable while one runs, and changes made meanwhile go out together
/// once it is answered. An accepted save is announced with "quendel.collectionsDidChange" (no
/// sender). Main thread.
class CollectionSortingSettingsView : public QWidget {
    Q_OBJECT
public:
    /// A picker's selection: "inherit" (the view's own value, never sent), "on"/"off", or a review mode.
    enum class Picker { Enabled, Sharing, Review };

    /// `apiClient` must outlive the view.
    explicit CollectionSortingSettingsView(APIClient &apiClient, QWidget *parent = nullptr);

    const std::optional<SortingSettingsResponse> &response() const { return m_response; }
    QString selection(Picker picker) const;
    bool isSaving() const { return m_saving; }
    const std::optional<QString> &error() const { return m_error; }

    /// Stores `value` as `picker`'s selection and saves it (after the save under way, if one runs),
    /// unless nothing is loaded for the current workspace or the value is already selected.
    void selectValue(Picker picker, const QString &value);
    /// Loads again (the "Try Again" button).
    void retryLoad();

    QComboBox *picker(Picker picker) const;
    QLabel *organizationDefaultLabel() const { return m_organizationDefault; }
    QLabel *savingLabel() const { return m_savingLabel; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QPushButton *tryAgainButton() const { return m_tryAgain; }

Q_SIGNALS:
    /// A load or save ended and no save follows it (for tests and screens that wait on it).
    void settled();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> load();
    QCoro::Task<void> send(QUuid identity, QString key, SortingSettingsUpdate update,
                           SortingSettingsResponse previous);
    void loadIfKeyChanged();
    void save();
    void applyResponse(const SortingSettingsResponse &response);
    void setSelection(Picker picker, const QString &value);
    void refresh();

    APIClient &m_apiClient;
    std::optional<SortingSettingsResponse> m_response;
    QString m_enabled = QStringLiteral("on");
    QString m_sharing = QStringLiteral("off");
    QString m_review = QStringLiteral("manual_only");
    bool m_saving = false;
    /// A selection changed while a save ran: another save follows it.
    bool m_saveQueued = false;
    std::optional<QString> m_error;
    std::optional<QString> m_contextKey;
    QUuid m_operationID = QUuid::createUuid();
    /// The key the last keyed load ran for.
    std::optional<QString> m_loadKey;
    ScopedCancellation m_loadRun;
    ScopedCancellation m_lifetime;

    QWidget *m_form = nullptr;
    QComboBox *m_enabledPicker = nullptr;
    QComboBox *m_sharingPicker = nullptr;
    QComboBox *m_reviewPicker = nullptr;
    QLabel *m_organizationDefault = nullptr;
    QLabel *m_savingLabel = nullptr;
    ActivityIndicator *m_progress = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_tryAgain = nullptr;
};

} // namespace quendel
