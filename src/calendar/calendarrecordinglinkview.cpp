/*
 * Shows which calendar meeting a transcript's recording is linked to and lets the reader change
 * that. Loading, linking, unlinking and identifying speakers each run as a static coroutine that
 * carries a snapshot from showing() and reports back through the setters, which end in refresh(),
 * where the widgets are derived from the state. A coroutine reaches the view only through its
 * snapshot, so an answer that comes after the view is gone or shows another transcript leaves the
 * state alone. startLoad() marks such a change, and the uuid must be set before it because the
 * snapshot copies it.
 */
#include "calendar/calendarrecordinglinkview.h"

#include "api/endpoints/calendarendpoints.h"
#include "api/servermessage.h"
#include "calendar/calendarmeetingpicker.h"
#include "calendar/calendarrecordinglinkrow.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "ui/design/activityindicator.h"
#include "ui/design/palette.h"
#include "ui/design/plaintext.h"
#include "ui/design/sheetframe.h"
#include "ui/design/symbols.h"
#include "ui/design/textcolor.h"
#include "ui/design/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace quendel {

namespace {

// A job whose status is none of these three counts as still running, so polling goes on.
const QLatin1String completedStatus("completed");
const QLatin1String failedStatus("failed");
const QLatin1String cancelledStatus("cancelled");
/// Failures read in red, apart from the grey of status lines.
constexpr DynamicColor errorTextColor{qRgb(0xFF, 0x6B, 0x61), qRgb(0xD9, 0x2D, 0x20)};

} // namespace

CalendarRecordingLinkView::CalendarRecordingLinkView(APIClient &apiClient, const QString &transcriptUUID, bool canEdit,
                                                     RenameHandler onRename, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_apiClient(apiClient)
    , m_clock(clock)
    , m_onRename(std::move(onRename))
{
    setObjectName(QStringLiteral("CalendarRecordingLinkView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    // Made without a parent: the row takes ownership when it is built below.
    auto *actions = new QWidget;
    auto *actionsLayout = new QHBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->setSpacing(8);
    m_busyIndicator = new ActivityIndicator(16, actions);
    m_busyIndicator->setAccessibleName(localizedEnglishText("Identify speakers"));
    actionsLayout->addWidget(m_busyIndicator, 0, Qt::AlignVCenter);
    m_options = new QToolButton(actions);
    m_options->setObjectName(QStringLiteral("MeetingOptionsButton"));
    m_options->setFixedSize(32, 32);
    m_options->setIconSize(QSize(16, 16));
    m_options->setAutoRaise(true);
    m_options->setCursor(Qt::PointingHandCursor);
    m_options->setToolTip(localizedEnglishText("Meeting options"));
    m_options->setAccessibleName(localizedEnglishText("Meeting options"));
    m_options->setPopupMode(QToolButton::InstantPopup);
    m_options->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    // setMenu() does not take ownership, so the button is made the menu's parent and deletes it.
    auto *menu = new QMenu(m_options);
    m_choose = menu->addAction(localizedEnglishText("Choose meeting"));
    m_identify = menu->addAction(localizedEnglishText("Identify speakers"));
    m_unlink = menu->addAction(localizedEnglishText("Unlink meeting"));
    m_options->setMenu(menu);
    actionsLayout->addWidget(m_options, 0, Qt::AlignVCenter);
    connect(m_choose, &QAction::triggered, this, &CalendarRecordingLinkView::openPicker);
    connect(m_identify, &QAction::triggered, this, &CalendarRecordingLinkView::identifySpeakers);
    connect(m_unlink, &QAction::triggered, this, &CalendarRecordingLinkView::unlinkMeeting);

    m_row = new CalendarRecordingLinkRow(actions, this);
    layout->addWidget(m_row);

    m_linkButton = new QToolButton(this);
    m_linkButton->setObjectName(QStringLiteral("LinkMeetingButton"));
    m_linkButton->setText(localizedEnglishText("Link meeting"));
    m_linkButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_linkButton->setAutoRaise(true);
    m_linkButton->setCursor(Qt::PointingHandCursor);
    m_linkButton->setFont(Theme::uiFont(13, QFont::Medium));
    m_linkButton->setIconSize(QSize(14, 14));
    m_linkButton->setMinimumHeight(32);
    layout->addWidget(m_linkButton, 0, Qt::AlignLeft);
    connect(m_linkButton, &QToolButton::clicked, this, &CalendarRecordingLinkView::openPicker);

    m_messageLabel = plainLabel({}, this);
    m_messageLabel->setObjectName(QStringLiteral("MeetingLinkMessage"));
    m_messageLabel->setFont(Theme::uiFont(13));
    m_messageLabel->setWordWrap(true);
    layout->addWidget(m_messageLabel);

    connect(&Theme::shared(), &Theme::changed, this, &CalendarRecordingLinkView::applyTheme);
    applyTheme();
    // These come last: startLoad() calls refresh(), which touches the widgets made above, and
    // showing(), which copies the uuid.
    m_transcriptUUID = transcriptUUID;
    m_canEdit = canEdit;
    startLoad();
}

CalendarRecordingLinkView::~CalendarRecordingLinkView()
{
    // The picker's parent is the window, not this view, so it would stay open after the view is
    // gone.
    if (m_picker)
        m_picker->close();
}

void CalendarRecordingLinkView::setTranscript(const QString &transcriptUUID, bool canEdit)
{
    // For the same uuid the link, the message and running requests stay. refresh() runs only when
    // the right to edit differs, so changed() is not emitted for nothing.
    if (transcriptUUID == m_transcriptUUID) {
        if (canEdit != m_canEdit) {
            m_canEdit = canEdit;
            refresh();
        }
        return;
    }
    // A choice in the picker goes to linkMeeting(), which links whatever transcript is shown then.
    // Left open, a picker made for the former recording would link its meeting to the new one.
    if (m_picker)
        m_picker->close();
    m_transcriptUUID = transcriptUUID;
    m_canEdit = canEdit;
    // The former coroutine will not clear this: it skips setBusy(false) once its showing is over.
    m_busy = false;
    startLoad();
}

CalendarRecordingLinkView::Showing CalendarRecordingLinkView::showing()
{
    // Copied by value so that it outlives the view. The QPointer turns null when the view is
    // destroyed, and the token is that of the current showing, so this must be called after the
    // cancellation is renewed.
    return {QPointer<CalendarRecordingLinkView>(this), m_showing, m_transcriptUUID, m_showingCancellation.token()};
}

// A new showing: whatever still runs for the former one ends at its next wait and changes nothing.
void CalendarRecordingLinkView::startLoad()
{
    // Both steps are needed. The token ends loads and polling, but link and unlink requests are
    // sent without it, and only the serial stops their answers: one started at serial 1 finds 2
    // here, and isOver() is true.
    ++m_showing;
    m_showingCancellation.renew();
    m_link.reset();
    m_message.reset();
    m_messageIsError = false;
    refresh();
    load(showing(), m_apiClient);
}

// The snapshot is taken by value because the coroutine goes on after startLoad() has returned.
// After a failure m_link stays empty, so only the error line shows and editing is off.
QCoro::Task<void> CalendarRecordingLinkView::load(Showing showing, APIClient &apiClient)
{
    try {
        auto fetching = fetchCalendarRecording(apiClient, showing.transcriptUUID, showing.cancellation);
        CalendarRecordingResponse answer = co_await std::move(fetching);
        if (!showing.isOver())
            showing.view->setLink(std::move(answer));
    } catch (const std::exception &error) {
        if (!showing.isOver() && !isCancellation(error))
            showing.view->setError(errorText(error));
    }
}

void CalendarRecordingLinkView::linkMeeting(const CalendarEvent &event)
{
    if (m_busy)
        return;
    // Set before setMessage(), whose refresh() then also shows the busy state and disables both
    // buttons.
    m_busy = true;
    setMessage(std::nullopt);
    sendLink(showing(), m_apiClient, event.id, m_onRename);
}

// Not cancelled with the showing: the service renames the transcript whatever the window shows
// meanwhile, so the answer's title goes to the transcript the request was for.
QCoro::Task<void> CalendarRecordingLinkView::sendLink(Showing showing, APIClient &apiClient, QString eventID,
                                                      RenameHandler onRename)
{
    try {
        auto linking = linkCalendarRecording(apiClient, showing.transcriptUUID, eventID);
        const CalendarRecordingResponse answer = co_await std::move(linking);
        // Copied, not moved as in load(), because renamedTitle is still read below.
        if (!showing.isOver())
            showing.view->setLink(answer);
        if (answer.renamedTitle && onRename)
            onRename(showing.transcriptUUID, *answer.renamedTitle);
    } catch (const std::exception &error) {
        if (!showing.isOver() && !isCancellation(error))
            showing.view->setError(localizedText(QStringLiteral("Couldn’t link the meeting: %1"),
                                                 QStringLiteral("Couldn’t link the meeting: %1"), {errorText(error)}));
    }
    // Reached after success and failure alike. When the showing is over the flag is left alone,
    // since it may by now belong to a request for the new transcript.
    if (!showing.isOver())
        showing.view->setBusy(false);
}

void CalendarRecordingLinkView::unlinkMeeting()
{
    setMessage(std::nullopt);
    sendUnlink(showing(), m_apiClient);
}

QCoro::Task<void> CalendarRecordingLinkView::sendUnlink(Showing showing, APIClient &apiClient)
{
    try {
        auto unlinking = unlinkCalendarRecording(apiClient, showing.transcriptUUID);
        CalendarRecordingResponse answer = co_await std::move(unlinking);
        // If the answer holds no meeting, refresh() hides the row and offers the link button where
        // editing is allowed.
        if (!showing.isOver())
            showing.view->setLink(std::move(answer));
    } catch (const std::exception &error) {
        if (!showing.isOver() && !isCancellation(error))
            showing.view->setError(localizedText(QStringLiteral("Couldn’t unlink the meeting: %1"),
                                                 QStringLiteral("Couldn’t unlink the meeting: %1"), {errorText(error)}));
    }
}

void CalendarRecordingLinkView::identifySpeakers()
{
    // The flag is shared with linkMeeting(): while one holds it, a call of the other does nothing.
    if (m_busy)
        return;
    m_busy = true;
    setMessage(std::nullopt);
    runIdentification(showing(), m_apiClient, m_clock);
}

// Starts the job, then asks for its status after each wait until it ends or the polls run out.
// With 60 polls and 2 seconds before each, that is 120 seconds of waiting plus the time the
// requests take.
QCoro::Task<void> CalendarRecordingLinkView::runIdentification(Showing showing, APIClient &apiClient, Clock &clock)
{
    // Ends the identification with `message` (none after a cancellation), if the view still
    // shows the transcript it ran for.
    const auto finish = [&showing](std::optional<QString> message, bool isError) {
        if (showing.isOver())
            return;
        if (message && isError)
            showing.view->setError(*message);
        else
            showing.view->setMessage(std::move(message));
        showing.view->setBusy(false);
    };
    const auto failure = [&finish](const std::exception &error) {
        // After a cancellation the message is empty, so finish() takes its setMessage() branch
        // despite the true flag: the line is cleared and no error shows.
        finish(isCancellation(error) ? std::nullopt : std::optional<QString>(errorText(error)), true);
    };
    QString jobID;
    try {
        auto starting = identifyRecordingSpeakers(apiClient, showing.transcriptUUID);
        jobID = (co_await std::move(starting)).jobId;
    } catch (const std::exception &error) {
        failure(error);
        co_return;
    }
    for (int poll = 0; poll < maximumPolls; ++poll) {
        CalendarJob job;
        try {
            co_await clock.sleep(pollInterval, showing.cancellation);
            // The transcript may have changed during the wait; leaving here saves a request whose
            // answer nobody would see.
            if (showing.isOver())
                co_return;
            auto polling = fetchCalendarJob(apiClient, jobID, showing.cancellation);
            job = co_await std::move(polling);
        } catch (const std::exception &error) {
            // One failed wait or fetch ends the polling; there is no second try within the loop.
            failure(error);
            co_return;
        }
        if (job.status == completedStatus) {
            finish(localizedEnglishText("Speaker names updated. Reopen the transcript to see the changes."), false);
            co_return;
        }
        if (job.status == failedStatus || job.status == cancelledStatus) {
            finish(identificationFailureMessage(job.errorCode), true);
            co_return;
        }
    }
    // Running out of polls is not a failure, as the job may still finish, so the text is shown as
    // plain status and the buttons work again.
    finish(localizedEnglishText("Identification is still processing. Reopen the recording shortly."), false);
}

QString CalendarRecordingLinkView::identificationFailureMessage(const std::optional<QString> &errorCode)
{
    // A missing code, or one without a text of its own, ends in the general sentence below.
    if (auto text = speakerIdentificationCodeMessage(errorCode.value_or(QString())))
        return *text;
    return localizedEnglishText("Speaker identification could not finish. Please try again.");
}

CalendarMeetingPicker *CalendarRecordingLinkView::picker() const
{
    return m_picker.data();
}

CalendarMeetingPicker *CalendarRecordingLinkView::openPicker()
{
    // One picker at a time: a second request gets the one already open.
    if (m_picker)
        return m_picker;
    // Without a loaded link the recording's times are unknown and the picker is given none.
    const std::optional<double> start = m_link ? m_link->recordedStartAt : std::nullopt;
    const std::optional<double> end = m_link ? m_link->recordedEndAt : std::nullopt;
    // The picker belongs to the window and can outlast this view, so its callback holds a guarded
    // pointer instead of `this`.
    QPointer<CalendarRecordingLinkView> self(this);
    auto *picker = new CalendarMeetingPicker(
        m_apiClient, start, end,
        [self](const CalendarEvent &event) {
            if (self)
                self->linkMeeting(event);
        },
        window());
    // Closing deletes the picker, which turns m_picker null, so the next openPicker() makes a new
    // one.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    SheetFrame::attach(*picker);
    picker->setWindowModality(Qt::WindowModal);
    m_picker = picker;
    picker->open();
    return picker;
}

void CalendarRecordingLinkView::setLink(std::optional<CalendarRecordingResponse> link)
{
    m_link = std::move(link);
    refresh();
}

void CalendarRecordingLinkView::setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    m_messageIsError = false;
    refresh();
}

void CalendarRecordingLinkView::setError(QString message)
{
    m_message = std::move(message);
    m_messageIsError = true;
    refresh();
}

void CalendarRecordingLinkView::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

bool CalendarRecordingLinkView::allowsEditing() const
{
    // Needs both the caller's right and the one in the loaded link. While loading or after a
    // failed load there is no link, so neither the menu nor the link button is offered.
    return m_canEdit && m_link && m_link->canEdit;
}

void CalendarRecordingLinkView::applyTheme()
{
    m_options->setIcon(symbols::icon(QStringLiteral("ellipsis"), palette::workspaceSecondaryTextColor));
    m_linkButton->setIcon(symbols::icon(QStringLiteral("calendar.badge.plus"), palette::workspaceAccentColor));
    QPalette accent = m_linkButton->palette();
    accent.setColor(QPalette::ButtonText, Theme::shared().color(palette::workspaceAccentColor));
    m_linkButton->setPalette(accent);
}

void CalendarRecordingLinkView::refresh()
{
    // Three cases: with a meeting the row shows, and its menu if editing is allowed; with a link
    // but no meeting the link button shows if editing is allowed; without a link only a message
    // can show.
    const bool linked = m_link && m_link->meeting;
    if (linked)
        m_row->setMeeting(*m_link->meeting);
    m_row->setVisible(linked);
    // The indicator and the menu button sit inside the row, so they are seen only while a meeting
    // is linked. While a first meeting is being linked, the disabled link button is the sign of
    // work.
    m_busyIndicator->setVisible(m_busy);
    m_options->setVisible(allowsEditing());
    m_options->setEnabled(!m_busy);
    m_linkButton->setVisible(!linked && allowsEditing());
    m_linkButton->setEnabled(!m_busy);
    m_messageLabel->setVisible(m_message.has_value());
    m_messageLabel->setText(m_message.value_or(QString()));
    setTextColor(m_messageLabel, m_messageIsError ? errorTextColor : palette::workspaceSecondaryTextColor);
    // Nothing to show: the view takes no room in the header.
    setVisible(linked || !m_linkButton->isHidden() || m_message.has_value());
    // Emitted at each refresh, even if nothing differs, and last, so that listeners read the
    // finished state.
    Q_EMIT changed();
}

} // namespace quendel
