/*
 * Carries one export from start-up to delivery as a chain of coroutines on the dialog. `prepare`
 * derives the settings keys and picks up a kept export, `runExport` submits and polls, and
 * `deliverResult` hands over what came back. They share the sheet's members, so after a suspension
 * the code checks that the sheet still exists before touching them. `m_pending` is written to the
 * settings as it changes, which lets a later sheet continue where this one stopped. The panel is
 * redrawn from a fresh snapshot in `publish`, so a state change stays unseen until that call.
 */
#include "export/transcriptexportsheet.h"

#include "api/apiclient.h"
#include "api/apierror.h"
#include "api/endpoints/accountendpoints.h"
#include "api/endpoints/exportendpoints.h"
#include "core/clock.h"
#include "core/localizedtext.h"
#include "core/notificationhub.h"
#include "core/secureaddress.h"
#include "export/addressopener.h"
#include "export/exportdeliveryerror.h"
#include "export/exportdownload.h"
#include "export/exportfilename.h"
#include "export/exportsavechooser.h"
#include "export/exportsection.h"
#include "export/exportstoragekeys.h"
#include "ui/design/workspaceactionbutton.h"

#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace quendel {

namespace {

using namespace std::chrono_literals;

// Turns a caught failure into text for the status line. `error` must not be null, because
// rethrowing a null pointer is undefined; callers test it first. Anything not derived from
// `std::exception` gets the cancellation text.
QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        return errorText(failure);
    } catch (...) {
    }
    return CancellationError().text();
}

// True for a server error with status 404 only; a 500 or a lost connection gives false, so
// `endRunWith` keeps the job for a later try. `error` must not be null.
bool isNotFound(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError &failure) {
        return failure.isServerError() && failure.statusCode() == 404;
    } catch (...) {
    }
    return false;
}

// The job's description is compared as a code and is not shown to the user. An absent or unlisted
// code matches none of the comparisons and gets the general text.
QString failedJobText(const std::optional<QString> &description)
{
    if (description == QLatin1String("connection_required"))
        return localizedEnglishText("Please reconnect your account and export again.");
    if (description == QLatin1String("export_target_unavailable"))
        return localizedEnglishText("This location is unavailable. Choose another location and export again.");
    if (description == QLatin1String("export_outcome_unknown"))
        return localizedEnglishText("The export was interrupted. Check the destination before creating another document.");
    return localizedEnglishText("Export failed. Please try again.");
}

/// How a task ended: what it threw, or null.
struct Outcome {
    std::exception_ptr failure;
};

// Awaits a task and returns its exception as a value. The caller can then check whether the sheet
// still exists before it handles the failure, with one path for success and error. The task is
// taken by value, so it lives in this frame while it is awaited.
QCoro::Task<Outcome> outcomeOf(QCoro::Task<void> task)
{
    Outcome outcome;
    try {
        co_await std::move(task);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

} // namespace

ExportSheetServices ExportSheetServices::standard(QSettings &settings, QString clientValue)
{
    // The values follow the member order of the struct. Only addresses are stored, so `settings`
    // stays the caller's and must outlive the sheet.
    return {&settings, &Clock::system(), &AddressOpener::desktop(), &ExportSaveChooser::fileDialog(),
            std::move(clientValue)};
}

// Members are initialised in declaration order, so `m_selection` has already taken over the
// argument when `m_destination` reads from it. Reading the parameter `selection` there would use a
// moved-from object.
TranscriptExportSheet::TranscriptExportSheet(APIClient &apiClient, ExportSelection selection,
                                             ExportSheetServices services, QWidget *parent)
    : QDialog(parent)
    , m_apiClient(apiClient)
    , m_selection(std::move(selection))
    , m_services(std::move(services))
    , m_panel(new TranscriptExportPanel(this))
    , m_download(new ExportDownload(this))
    , m_destination(m_selection.destination)
{
    setObjectName(QStringLiteral("TranscriptExportSheet"));
    setWindowTitle(localizedEnglishText("Export"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ties the dialog to the layout's size hint: it grows or shrinks as status rows come and go,
    // and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_panel);

    connect(m_panel, &TranscriptExportPanel::destinationChosen, this, &TranscriptExportSheet::setDestination);
    connect(m_panel, &TranscriptExportPanel::primaryActionRequested, this, &TranscriptExportSheet::performPrimaryAction);
    connect(m_panel, &TranscriptExportPanel::restartRequested, this, &TranscriptExportSheet::restart);
    // Closing goes through `reject`, as Escape does, so both emit `finished` and stop the running
    // tasks by the same connection.
    connect(m_panel, &TranscriptExportPanel::closeRequested, this, &QDialog::reject);
    // Whatever runs stops with the sheet; the export under way stays kept.
    connect(this, &QDialog::finished, this, &TranscriptExportSheet::cancelExportTask);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            resumeOnActivation();
    });
    // A raise after the browser step does not always activate the window (Wayland): the link's
    // arrival counts as a return too.
    connect(&NotificationHub::instance(), &NotificationHub::notified, this, [this](const QString &name) {
        if (name == completionLinkNotification())
            resumeOnActivation();
    });
    // Fills the panel before the first show. No persistence key exists yet, so it starts out as
    // initializing.
    publish();
}

TranscriptExportSheet::~TranscriptExportSheet() = default;

void TranscriptExportSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can get several show events; only the first starts the preparation. The returned
    // task is not awaited: a QCoro task starts at once and runs on by itself.
    if (std::exchange(m_started, true))
        return;
    prepare(m_tasks.token());
}

void TranscriptExportSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_panel->primaryButton()->isVisible() && canPerformPrimaryAction())
            performPrimaryAction();
        // Return and Enter are consumed even when the primary action is unavailable, so `QDialog`
        // cannot press some other button, such as the one that closes the sheet.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Decides both halves of the flow: whether a run starts with a setup session or directly with a
// job, and whether the result is opened or downloaded.
bool TranscriptExportSheet::isBrowserDestination() const
{
    return m_destination == TranscriptExportDestination::GoogleDocs || m_destination == TranscriptExportDestination::Notion;
}

void TranscriptExportSheet::setDestination(TranscriptExportDestination destination)
{
    if (m_destination == destination)
        return;
    m_destination = destination;
    publish();
}

QString TranscriptExportSheet::sectionTitle() const
{
    return exportContentLabel(m_selection.contentType);
}

QString TranscriptExportSheet::sectionLine() const
{
    return exportSectionLine(m_selection.contentType, m_selection.language);
}

// Built anew on each call from the current members, so title and availability of the primary
// button cannot drift from the state. The values are positional; the last one says whether
// start-up has produced a key.
ExportSheetPhase TranscriptExportSheet::phase() const
{
    return {m_busy,         m_setupURL.has_value(), m_result.has_value(),       m_pending.has_value(),
            isBrowserDestination(), m_delivering, !m_persistenceKey.isEmpty()};
}

QString TranscriptExportSheet::primaryTitle() const
{
    return phase().primaryTitle();
}

bool TranscriptExportSheet::canPerformPrimaryAction() const
{
    return phase().canPerformPrimaryAction();
}

ExportPanelInputs TranscriptExportSheet::panelInputs() const
{
    ExportPanelInputs inputs;
    inputs.title = m_selection.title;
    inputs.section = sectionLine();
    inputs.destination = m_destination;
    // Connections are matched by the destination's raw value, and the first match wins. With no
    // match `connection` stays empty and the panel falls back to the hint.
    const QString provider = transcriptExportDestinationRawValue(m_destination);
    for (const ExportConnection &connection : m_connections) {
        if (connection.provider == provider) {
            inputs.connection = connection;
            break;
        }
    }
    inputs.isBusy = m_busy || m_delivering;
    // Start-up ends in one of two ways, a key or an error message, and either one ends the
    // initializing state.
    inputs.isInitializing = m_persistenceKey.isEmpty() && !m_messageIsError;
    inputs.hasPendingExport = m_pending.has_value();
    inputs.isComplete = m_result.has_value();
    inputs.message = m_message;
    inputs.messageIsError = m_messageIsError;
    inputs.primaryTitle = primaryTitle();
    inputs.canPerformPrimaryAction = canPerformPrimaryAction();
    return inputs;
}

void TranscriptExportSheet::publish()
{
    m_panel->setInputs(panelInputs());
    Q_EMIT stateChanged();
}

// Does not publish, so that callers can change the message together with other state and show it
// all in one update.
void TranscriptExportSheet::setMessage(const QString &message, bool isError)
{
    m_message = message;
    m_messageIsError = isError;
}

// Works in two stages: the profile, which is required because the settings keys depend on it, and
// then the connections, which are optional. `api`, `token` and `contextKey` are locals because
// they are read after a suspension, before the check that the sheet still exists.
QCoro::Task<void> TranscriptExportSheet::prepare(CancellationToken token)
{
    QPointer<TranscriptExportSheet> self(this);
    APIClient &api = m_apiClient;
    m_contextKey = api.cacheScopeKey();
    const QString contextKey = m_contextKey;
    std::optional<UserProfile> user;
    std::exception_ptr error;
    try {
        auto fetching = fetchUser(api, token);
        user = co_await std::move(fetching);
        // Signed out or in, or another workspace, while the profile loaded.
        if (token.isCancelled() || api.cacheScopeKey() != contextKey)
            throw CancellationError();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // Set before the error is looked at, because a failed start-up counts as ended too.
    m_prepared = true;
    if (error) {
        setMessage(describe(error), true);
        publish();
        co_return;
    }
    const QString accountKey = exportAccountKey(*user);
    const QString workspaceKey = exportWorkspaceKey(api);
    m_resumeKey = exportResumeKey(accountKey, workspaceKey);
    m_persistenceKey = exportPendingKey(accountKey, workspaceKey, m_selection);
    // A missing entry gives an invalid variant and fails the type test like any other wrong type,
    // so `kept` stays empty and the sheet starts without an export.
    const QVariant stored = m_services.settings->value(m_persistenceKey);
    std::optional<PendingExport> kept;
    if (stored.typeId() == QMetaType::QByteArray)
        kept = PendingExport::fromLocalJson(stored.toByteArray());
    if (kept) {
        m_pending = kept;
        // The kept export's destination replaces the one of the selection, since the run branches
        // on `m_destination` and must follow the kind of export that was submitted.
        m_destination = kept->submission.destination;
        // The run is started and not awaited, so it proceeds while the connections are still
        // loading.
        startRun();
    }
    publish();

    QList<ExportConnection> connections;
    try {
        auto fetching = fetchExportConnections(api, token);
        connections = (co_await std::move(fetching)).connections;
    } catch (...) {
        // Without the list the panel shows each destination's hint.
    }
    if (!self)
        co_return;
    m_connections = connections;
    publish();
}

void TranscriptExportSheet::savePendingExport()
{
    // Without a key, start-up has not finished and there is no entry to write or remove. The
    // resume entry is keyed by account and workspace alone, so it holds one selection at a time
    // and a later save replaces it.
    QSettings &settings = *m_services.settings;
    if (m_persistenceKey.isEmpty())
        return;
    if (!m_pending) {
        settings.remove(m_persistenceKey);
        settings.remove(m_resumeKey);
        return;
    }
    settings.setValue(m_persistenceKey, m_pending->toLocalJson());
    // Saves a copy with the submitted destination, which may differ from the one the sheet was
    // opened with. `m_selection` itself stays unchanged.
    ExportSelection resumable = m_selection;
    resumable.destination = m_pending->submission.destination;
    settings.setValue(m_resumeKey, resumable.toLocalJson());
}

// Changes the member and the settings in one step, so the two agree. An empty value removes both
// settings entries.
void TranscriptExportSheet::setPending(std::optional<PendingExport> pending)
{
    m_pending = std::move(pending);
    savePendingExport();
}

void TranscriptExportSheet::performPrimaryAction()
{
    if (!canPerformPrimaryAction())
        return;
    // While a run waits for the browser step, the button only reopens the page. This test must
    // come before the others, since there is no result yet and the button would otherwise ask for
    // a new run.
    if (m_setupURL && m_busy) {
        m_services.opener->open(*m_setupURL);
        return;
    }
    if (!m_result) {
        startRun();
        return;
    }
    deliverResult(*m_result);
}

// No pending export needs clearing: `jobPass` dropped it when it stored the result. The next start
// therefore builds a new submission with a new request id.
void TranscriptExportSheet::restart()
{
    m_result.reset();
    setMessage({}, false);
    publish();
}

void TranscriptExportSheet::resumeOnActivation()
{
    // Activation and the completion link can both arrive for one return from the browser. The
    // first sets `m_busy` before it suspends, so the second does nothing.
    if (m_pending && !m_busy)
        startRun();
}

void TranscriptExportSheet::cancelExportTask()
{
    // Preparation, export and delivery all take their token from `m_tasks`, so this one call
    // reaches all three.
    m_tasks.renew();
}

void TranscriptExportSheet::startRun()
{
    runExport();
}

// Called after a suspension and before members are used. It is static and takes the guarded
// pointer because the sheet may be gone by then, and `self` is tested first for the same reason.
void TranscriptExportSheet::checkpoint(const QPointer<TranscriptExportSheet> &self, const CancellationToken &token)
{
    if (!self || token.isCancelled() || self->m_apiClient.cacheScopeKey() != self->m_contextKey)
        throw CancellationError();
}

void TranscriptExportSheet::openSetupPage()
{
    if (!m_setupURL)
        return;
    // The opener hands file:, smb: and every registered scheme to a program: only web pages go.
    if (!isSecureOrLoopbackAddress(*m_setupURL)) {
        // The address is dropped before throwing, so the primary button has nothing left to
        // reopen.
        m_setupURL.reset();
        throw BadServerResponseError();
    }
    m_services.opener->open(*m_setupURL);
}

QCoro::Task<void> TranscriptExportSheet::runExport()
{
    if (m_busy)
        co_return;
    // Set before the first suspension, so a second start in the meantime returns at the guard
    // above.
    m_busy = true;
    m_messageIsError = false;
    publish();
    QPointer<TranscriptExportSheet> self(this);
    // `exportSteps` leaves by exception on cancellation and on errors alike. Wrapping it brings
    // both back here, where `endRunWith` clears the busy state.
    auto running = outcomeOf(exportSteps(m_tasks.token()));
    const std::exception_ptr error = (co_await std::move(running)).failure;
    if (!self)
        co_return;
    endRunWith(error);
}

QCoro::Task<void> TranscriptExportSheet::exportSteps(CancellationToken token)
{
    QPointer<TranscriptExportSheet> self(this);
    APIClient &api = m_apiClient;
    Clock &clock = *m_services.clock;
    checkpoint(self, token);
    // A new submission is saved before anything is sent. If the run stops before the answer
    // arrives, the next one finds it and sends the same request id again.
    if (!m_pending) {
        const ExportSubmission submission{m_services.clientValue, m_selection.transcriptUUID, m_destination,
                                          m_selection.contentType, m_selection.language, newExportRequestId()};
        setPending(PendingExport{submission, std::nullopt, std::nullopt});
    }
    // With either id present the service already has this export, so a resumed run skips the
    // submission and goes straight to polling.
    if (!m_pending->setupID && !m_pending->jobID) {
        const ExportSubmission submission = m_pending->submission;
        if (isBrowserDestination()) {
            auto creating = createExportSetupSession(api, submission, token);
            const ExportSetupState session = co_await std::move(creating);
            checkpoint(self, token);
            PendingExport updated = *m_pending;
            updated.setupID = session.id;
            // The session id is saved before the browser opens, so closing the sheet during the
            // browser step does not lose the session.
            setPending(updated);
            m_setupURL = session.setupUrl;
            publish();
            openSetupPage();
        } else {
            auto creating = createTranscriptExport(api, submission, token);
            const ExportCreated created = co_await std::move(creating);
            checkpoint(self, token);
            PendingExport updated = *m_pending;
            updated.jobID = created.jobId;
            setPending(updated);
        }
    }
    setMessage(isBrowserDestination() && !m_pending->jobID
                   ? localizedEnglishText("Choose a location and confirm the export in your browser.")
                   : localizedEnglishText("Preparing your export…"),
               false);
    publish();

    // Each pass reads the state once and then sleeps 2 seconds. With a limit of 300 the sleeps
    // alone add up to 600 seconds, so a run gives up after ten minutes plus the time of the
    // requests. The export stays pending then and can be resumed.
    for (int pass = 0;; ++pass) {
        checkpoint(self, token);
        if (m_pending->jobID) {
            auto reading = jobPass(token);
            if (co_await std::move(reading))
                co_return;
        } else if (m_pending->setupID) {
            auto reading = setupPass(token);
            if (co_await std::move(reading))
                co_return;
            // When the setup pass has just found the job, the job is read in the same pass instead
            // of after another 2 seconds.
            if (m_pending->jobID) {
                auto following = jobPass(token);
                if (co_await std::move(following))
                    co_return;
            }
        }
        auto sleeping = clock.sleep(2s, token);
        co_await std::move(sleeping);
        checkpoint(self, token);
        if (pass + 1 == maximumPasses) {
            setMessage(localizedEnglishText("Export is still processing. Use Resume export to check again."), false);
            co_return;
        }
    }
}

QCoro::Task<bool> TranscriptExportSheet::setupPass(CancellationToken token)
{
    QPointer<TranscriptExportSheet> self(this);
    APIClient &api = m_apiClient;
    // Copied because `m_pending` can be replaced while the requests below are suspended.
    const QString setupID = *m_pending->setupID;
    auto reading = fetchExportSetupSession(api, setupID, token);
    const ExportSetupState session = co_await std::move(reading);
    checkpoint(self, token);
    // Both are final, so the kept export is removed and the run ends. They are shown as plain
    // messages, not as errors.
    if (session.status == QLatin1String("cancelled") || session.status == QLatin1String("expired")) {
        setPending(std::nullopt);
        m_setupURL.reset();
        setMessage(session.status == QLatin1String("cancelled")
                       ? localizedEnglishText("Export cancelled.")
                       : localizedEnglishText("Export session expired. Please try again."),
                   false);
        co_return true;
    }
    // The id is saved at once, so a resumed run goes directly to the job. Clearing the address
    // stops the primary button from reopening a finished step, and false lets the loop carry on
    // with the job.
    if (session.jobId) {
        PendingExport updated = *m_pending;
        updated.jobID = session.jobId;
        setPending(updated);
        m_setupURL.reset();
        setMessage(localizedEnglishText("Preparing your export…"), false);
        publish();
        co_return false;
    }
    // The setup address is held in memory only. A run resumed in a new sheet has the session id
    // but no address, so it asks for one and opens it; later passes find the address set and do
    // not open the page again.
    if (session.status == QLatin1String("pending") && !m_setupURL) {
        auto launching = launchExportSetupSession(api, setupID, token);
        const ExportSetupState launched = co_await std::move(launching);
        checkpoint(self, token);
        m_setupURL = launched.setupUrl;
        publish();
        openSetupPage();
    }
    co_return false;
}

QCoro::Task<bool> TranscriptExportSheet::jobPass(CancellationToken token)
{
    QPointer<TranscriptExportSheet> self(this);
    APIClient &api = m_apiClient;
    const QString jobID = *m_pending->jobID;
    auto reading = fetchExportJob(api, jobID, token);
    const ExportResult job = co_await std::move(reading);
    checkpoint(self, token);
    // A job that failed is final: the kept export is removed, so the next start submits afresh. A
    // status other than failed or complete returns false and polling goes on.
    if (job.status == QLatin1String("failed")) {
        setPending(std::nullopt);
        setMessage(failedJobText(job.description), true);
        co_return true;
    }
    if (job.status == QLatin1String("complete")) {
        // The id outlives the pending export, which is cleared just below, because delivery uses
        // it to ask for a current address.
        m_completedJobID = jobID;
        m_result = job;
        setPending(std::nullopt);
        setMessage(job.delivery == QLatin1String("email") ? localizedEnglishText("Export sent to your account email.")
                                                          : localizedEnglishText("Export ready."),
                   false);
        co_return true;
    }
    co_return false;
}

void TranscriptExportSheet::endRunWith(const std::exception_ptr &error)
{
    // A cancelled run adds no message and keeps the pending export, since the user stopped the
    // sheet and not the export.
    if (error && !isCancellation(error)) {
        const bool jobKnown = m_pending && m_pending->jobID;
        // A setup session the service no longer accepts, or a job it no longer knows, is over:
        // the next start submits afresh. Any other failure keeps the export to resume.
        if ((!jobKnown && isStaleStateRejection(error)) || (jobKnown && isNotFound(error))) {
            setPending(std::nullopt);
            m_setupURL.reset();
        }
        setMessage(describe(error), true);
    }
    // Reached on every outcome. The messages of the final passes become visible with this publish,
    // as those passes do not publish themselves.
    m_busy = false;
    publish();
}

QString TranscriptExportSheet::suggestedFileName(const ExportResult &result)
{
    return ExportFileName::suggested(result.fileName);
}

// Takes the result by value, so the delivery keeps its data even if `restart` clears `m_result`
// meanwhile. A result without an address, which an emailed export may be, has nothing to deliver
// and returns at once.
QCoro::Task<void> TranscriptExportSheet::deliverResult(ExportResult result)
{
    if (m_delivering || !result.url)
        co_return;
    if (isBrowserDestination()) {
        // The address comes from the service and goes to the desktop's opener, so it passes the
        // same test as a setup page.
        if (isSecureOrLoopbackAddress(*result.url)) {
            m_services.opener->open(*result.url);
        } else {
            setMessage(BadServerResponseError().text(), true);
            publish();
        }
        co_return;
    }
    // Blocks a second delivery while this one downloads or waits for the save dialog.
    m_delivering = true;
    m_messageIsError = false;
    publish();
    QPointer<TranscriptExportSheet> self(this);
    auto delivering = outcomeOf(deliverySteps(result, m_tasks.token()));
    const std::exception_ptr error = (co_await std::move(delivering)).failure;
    if (!self)
        co_return;
    // A stopped delivery is reported too: the user asked for the file and did not get it.
    if (error)
        setMessage(describe(error), true);
    m_delivering = false;
    publish();
}

QCoro::Task<void> TranscriptExportSheet::deliverySteps(ExportResult result, CancellationToken token)
{
    QPointer<TranscriptExportSheet> self(this);
    // Kept as a local guarded pointer, so the steps below do not depend on reading the member.
    QPointer<ExportDownload> download(m_download);
    ExportSaveChooser &chooser = *m_services.saveChooser;
    QUrl address = *result.url;
    if (m_completedJobID) {
        // The address of the finished job may have expired: the job names a fresh one.
        auto reading = fetchExportJob(m_apiClient, *m_completedJobID, token);
        const ExportResult job = co_await std::move(reading);
        checkpoint(self, token);
        // The job answered but named no address, so there is nothing to download. The address in
        // `result` is not used as a fallback.
        if (!job.url)
            throw BadServerResponseError();
        address = *job.url;
    }
    // The download comes before the question, so the user is asked for a place only once the file
    // is there. This frame owns the temporary file and must hold it until `saveReplacing` has
    // received it.
    auto fetching = download->fetch(address, token);
    std::unique_ptr<QTemporaryFile> file = co_await std::move(fetching);
    checkpoint(self, token);
    auto choosing = chooser.choose(self.data(), suggestedFileName(result));
    const std::optional<QString> path = co_await std::move(choosing);
    // No path means the user dismissed the dialog: the delivery ends without a message and the
    // result stays available for another try.
    if (!self || !path)
        co_return;
    ExportDownload::saveReplacing(*file, *path);
    // Shows the path in the platform's form, for example `C:\Docs\a.pdf` for `C:/Docs/a.pdf` on
    // Windows. `deliverResult` publishes the message when these steps return.
    setMessage(localizedText(QStringLiteral("export.saved_to"), QStringLiteral("Saved to %1."), {QDir::toNativeSeparators(*path)}),
               false);
}

} // namespace quendel
