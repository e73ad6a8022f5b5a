#pragma once

#include "api/endpoints/exportrecords.h"
#include "core/cancellationtoken.h"
#include "export/exportprimaryaction.h"
#include "export/exportselection.h"
#include "export/pendingexport.h"
#include "export/transcriptexportpanel.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <exception>
#include <optional>

class QSettings;

namespace quendel {

class APIClient;
class AddressOpener;
class Clock;
class ExportDownload;
class ExportSaveChooser;

/// What an export sheet works with besides the API client. Every member must outlive the sheet.
struct ExportSheetServices {
    /// Where exports under way are kept.
    QSettings *settings = nullptr;
    /// Paces the polling of the service.
    Clock *clock = nullptr;
    /// Opens setup pages and finished documents in the browser.
    AddressOpener *opener = nullptr;
    /// Asks where a finished file goes.
    ExportSaveChooser *saveChooser = nullptr;
    /// The client value of a submission: the platform value of the build settings.
    QString clientValue;

    /// The real clock, the desktop's opener and the file dialog.
    static ExportSheetServices standard(QSettings &settings, QString clientValue);
};

/// The export sheet of one selection: a window-modal dialog holding the export panel, and the state
/// and operations behind it. It works out the account and workspace, resumes an export kept for
/// the selection, runs an export against the service (a setup session in the browser for Google
/// Docs and Notion, a job for the rest), follows it every 2 seconds up to 300 times, keeps it in
/// the settings all along, and delivers the result: the document opens in the browser, a file is
/// downloaded and saved where the user chooses. Closing the sheet stops what runs and keeps the
/// export under way for later.
class TranscriptExportSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int maximumPasses = 300;
    /// The hub notification (`NotificationHub`) posted when the export-completion link reaches this
    /// instance: an open sheet checks its export again.
    static QString completionLinkNotification() { return QStringLiteral("quendel.exportCompletionLinkArrived"); }

    /// `apiClient` must outlive the sheet. Sends nothing until the sheet is shown.
    TranscriptExportSheet(APIClient &apiClient, ExportSelection selection, ExportSheetServices services,
                          QWidget *parent = nullptr);
    ~TranscriptExportSheet() override;

    const ExportSelection &selection() const { return m_selection; }
    TranscriptExportPanel *panel() const { return m_panel; }

    TranscriptExportDestination destination() const { return m_destination; }
    /// Chooses the destination (the panel's buttons do).
    void setDestination(TranscriptExportDestination destination);
    const QList<ExportConnection> &connections() const { return m_connections; }
    const std::optional<PendingExport> &pending() const { return m_pending; }
    const QString &persistenceKey() const { return m_persistenceKey; }
    const QString &resumeKey() const { return m_resumeKey; }
    const QString &contextKey() const { return m_contextKey; }
    bool isBusy() const { return m_busy; }
    const QString &message() const { return m_message; }
    bool messageIsError() const { return m_messageIsError; }
    bool isDelivering() const { return m_delivering; }
    const std::optional<ExportResult> &result() const { return m_result; }
    const std::optional<QString> &completedJobID() const { return m_completedJobID; }
    const std::optional<QUrl> &setupURL() const { return m_setupURL; }
    /// Google Docs and Notion: the place is chosen in the browser.
    bool isBrowserDestination() const;
    /// True once the start-up work has ended, with keys or with an error.
    bool isPrepared() const { return m_prepared; }

    /// The label of the selection's content type.
    QString sectionTitle() const;
    /// The section line: the label, and the language's name unless it is the original.
    QString sectionLine() const;
    ExportSheetPhase phase() const;
    QString primaryTitle() const;
    bool canPerformPrimaryAction() const;
    ExportPanelInputs panelInputs() const;

    /// Writes the kept export and the selection to resume from `pending`, or removes both.
    void savePendingExport();
    /// The primary button: reopens the setup page, starts the export, or delivers its result.
    void performPrimaryAction();
    /// "Create another export": forgets the result and the message.
    void restart();
    /// The application came to the front (or the export's completion link arrived): a kept export
    /// that no run follows is checked again.
    void resumeOnActivation();
    /// Stops the running export or delivery; the export under way stays kept.
    void cancelExportTask();

    /// The export run; returns at once while one is busy. Every outcome ends in the sheet's state.
    QCoro::Task<void> runExport();
    /// Opens the document of a browser result, or downloads the file and saves it where the user
    /// chooses. Every outcome ends in the sheet's state.
    QCoro::Task<void> deliverResult(ExportResult result);

    /// The name a finished file is offered under (`ExportFileName::suggested` of the result's name).
    static QString suggestedFileName(const ExportResult &result);

Q_SIGNALS:
    /// Any state the panel shows changed.
    void stateChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<void> prepare(CancellationToken token);
    QCoro::Task<void> exportSteps(CancellationToken token);
    /// One read of the setup session; true when it ended the run.
    QCoro::Task<bool> setupPass(CancellationToken token);
    /// One read of the job; true when it ended the run.
    QCoro::Task<bool> jobPass(CancellationToken token);
    QCoro::Task<void> deliverySteps(ExportResult result, CancellationToken token);
    /// Throws a cancellation when the sheet is gone, its tasks were stopped, or the session or
    /// workspace changed since it opened.
    static void checkpoint(const QPointer<TranscriptExportSheet> &self, const CancellationToken &token);
    void endRunWith(const std::exception_ptr &error);
    /// Opens the setup page when there is one; throws for an address that is not https.
    void openSetupPage();
    void startRun();
    void setPending(std::optional<PendingExport> pending);
    void setMessage(const QString &message, bool isError);
    void finishRun();
    void publish();

    APIClient &m_apiClient;
    ExportSelection m_selection;
    ExportSheetServices m_services;
    TranscriptExportPanel *m_panel;
    ExportDownload *m_download;

    TranscriptExportDestination m_destination;
    QList<ExportConnection> m_connections;
    std::optional<PendingExport> m_pending;
    QString m_persistenceKey;
    QString m_resumeKey;
    QString m_contextKey;
    bool m_busy = false;
    QString m_message;
    bool m_messageIsError = false;
    bool m_delivering = false;
    std::optional<ExportResult> m_result;
    std::optional<QString> m_completedJobID;
    std::optional<QUrl> m_setupURL;
    bool m_prepared = false;
    bool m_started = false;

    /// The start-up task and every export task, stopped together when the sheet goes.
    ScopedCancellation m_tasks;
};

} // namespace quendel
