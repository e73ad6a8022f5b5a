/*
 * Shows one calendar event in a dialog: title, time, place, participants and the recordings linked
 * to it, with buttons to record or join. The constructor builds everything the event already
 * holds, sizes the dialog and then starts loadRecordings(). When the answer comes,
 * showRecordings() fills the empty rows and lets the sheet grow. The record button depends on the
 * event's end, the clock and a flag set from outside, and updateStartRecording() is the one place
 * that combines them.
 */
#include "calendar/calendareventdetail.h"

#include "api/apiclient.h"
#include "api/endpoints/calendarendpoints.h"
#include "calendar/calendarelidedlabel.h"
#include "calendar/capture/calendareventwording.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "ui/design/mnemonicsafe.h"
#include "ui/design/plaintext.h"
#include "ui/design/sheetbodyscrollarea.h"
#include "ui/design/symbols.h"
#include "ui/design/textcolor.h"
#include "ui/design/theme.h"
#include "ui/design/themefollowing.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quendel {

namespace {

constexpr int participantsMaximumHeight = 200;
constexpr int participantsInset = 4;
constexpr int titleMaximumLines = 3;

// Builds a flat button that looks like a link and opens `address` in the desktop's handler.
// Auto-default is off because a push button in a dialog would otherwise take Return when focused,
// which belongs to Done.
QPushButton *linkButton(const QString &text, const QUrl &address, QWidget *parent)
{
    auto *button = new QPushButton(mnemonicSafe(text), parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    button->setProperty("address", address);
    button->setToolTip(plainRichText(address.toString(QUrl::FullyEncoded)));
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0; border: none; }"));
    const auto applyColor = [button] {
        QPalette colors = button->palette();
        colors.setColor(QPalette::ButtonText, Theme::shared().color(palette::workspaceAccentColor));
        button->setPalette(colors);
    };
    applyColor();
    // The colour is copied into the button's palette, so a theme change has to copy it again. The
    // button is the connection's context, which ends the connection when the button is deleted.
    QObject::connect(&Theme::shared(), &Theme::changed, button, applyColor);
    QObject::connect(button, &QPushButton::clicked, button, [address] { QDesktopServices::openUrl(address); });
    return button;
}

} // namespace

CalendarEventDetail::CalendarEventDetail(APIClient &client, const CalendarEvent &event, OnRecord onRecord,
                                         const QUrl &webAppOrigin, Clock &clock, QWidget *parent)
    : QDialog(parent)
    , m_client(&client)
    , m_event(event)
    , m_onRecord(std::move(onRecord))
    , m_webAppOrigin(webAppOrigin)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("CalendarEventDetail"));
    setWindowTitle(event.title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    // Anyone who sends an invitation chooses its title: a few lines of it, the whole in the tooltip.
    auto *title = new CalendarElidedLabel(Qt::ElideRight, titleMaximumLines, this);
    title->setObjectName(QStringLiteral("eventTitle"));
    title->setFont(Theme::uiFont(22, QFont::Bold));
    title->setWholeText(event.title);
    m_title = title;
    header->addWidget(title, 1);
    auto *done = new QPushButton(localizedEnglishText("Done"), this);
    // Return closes the sheet: the one safe action it has. Nothing else takes Return, whatever has the focus.
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
    m_done = done;
    header->addWidget(done, 0, Qt::AlignTop);
    column->addLayout(header);

    // What lies between the heading and the actions scrolls when the screen cannot hold it all.
    auto *content = new QWidget;
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(16);
    QLabel *when = plainLabel(dateAndTimeText(event), content);
    setTextColor(when, palette::workspaceSecondaryTextColor);
    body->addWidget(when);

    // An absent and an empty location are treated alike: no row is made and m_location is not
    // assigned.
    if (event.location && !event.location->isEmpty()) {
        auto *locationRow = new QHBoxLayout;
        locationRow->setSpacing(6);
        auto *pin = new QLabel(content);
        showThemedSymbol(pin, QStringLiteral("mappin"), palette::workspacePrimaryTextColor, 14);
        locationRow->addWidget(pin, 0, Qt::AlignTop);
        m_location = plainLabel(*event.location, content);
        m_location->setWordWrap(true);
        locationRow->addWidget(m_location, 1);
        body->addLayout(locationRow);
    }

    auto *participants = new QScrollArea(content);
    participants->setObjectName(QStringLiteral("eventParticipants"));
    participants->setFrameShape(QFrame::NoFrame);
    participants->setWidgetResizable(true);
    participants->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    participants->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *people = new QWidget;
    auto *peopleColumn = new QVBoxLayout(people);
    // The focus ring is drawn inside the area's edge: the names keep clear of it.
    peopleColumn->setContentsMargins(participantsInset, participantsInset, participantsInset, participantsInset);
    peopleColumn->setSpacing(8);
    for (const CalendarParticipant &participant : event.participants) {
        QLabel *name = plainLabel(participant.name, people);
        // Only an exact "declined" reads as absent.
        const bool declined = participant.responseStatus == QStringLiteral("declined");
        setTextColor(name, declined ? palette::workspaceSecondaryTextColor : palette::workspacePrimaryTextColor);
        peopleColumn->addWidget(name);
        m_participants.append(name);
    }
    // The stretch takes up spare height, so a short list of names stays at the top.
    peopleColumn->addStretch();
    participants->setWidget(people);
    // The area is as tall as its names up to the limit: names needing 80 pixels get 80, names
    // needing 500 get 200 and a scroll bar.
    participants->setFixedHeight(qMin(people->sizeHint().height(), participantsMaximumHeight));
    participants->viewport()->setAutoFillBackground(false);
    // This has to follow setWidget(), which switches the background fill of its widget on.
    people->setAutoFillBackground(false);
    body->addWidget(participants);

    m_recordingsHeading = plainLabel(localizedEnglishText("Linked recordings"), content);
    m_recordingsHeading->setFont(Theme::uiFont(15, QFont::DemiBold));
    // The heading stays hidden until showRecordings() has recordings to put under it.
    m_recordingsHeading->hide();
    body->addWidget(m_recordingsHeading);
    m_recordingRows = new QVBoxLayout;
    m_recordingRows->setSpacing(6);
    body->addLayout(m_recordingRows);
    body->addStretch();
    m_body = new SheetBodyScrollArea(content, this);
    m_body->setObjectName(QStringLiteral("eventBody"));
    column->addWidget(m_body, 1);

    auto *actions = new QHBoxLayout;
    auto *startRecording = new QPushButton(localizedEnglishText("Start recording"), this);
    startRecording->setObjectName(QStringLiteral("eventStartRecording"));
    startRecording->setAutoDefault(false);
    connect(startRecording, &QPushButton::clicked, this, [this] {
        // An empty callback is accepted: the click then does nothing. The sheet does not close
        // itself here.
        if (m_onRecord)
            m_onRecord(m_event);
    });
    m_startRecording = startRecording;
    actions->addWidget(startRecording);
    // The address comes with the event, so the button exists only for a web address with a host;
    // for other schemes there is no button at all.
    if (event.meetingUrl && isJoinableAddress(*event.meetingUrl)) {
        // Copied for the click handler, which runs long after the constructor's `event` reference
        // may have ended.
        const QUrl meeting = *event.meetingUrl;
        auto *join = new QPushButton(localizedEnglishText("Join meeting"), this);
        join->setObjectName(QStringLiteral("eventJoinMeeting"));
        join->setAutoDefault(false);
        join->setToolTip(plainRichText(meeting.toString(QUrl::FullyEncoded)));
        connect(join, &QPushButton::clicked, this, [meeting] { QDesktopServices::openUrl(meeting); });
        m_join = join;
        actions->addWidget(join);
    }
    actions->addStretch();
    column->addLayout(actions);
    updateStartRecording();
    // The size is set before the load starts, because showRecordings() grows the sheet from the
    // height it has then.
    resize(480, sizeHint().height());

    // Set before the call, since the coroutine starts running at once and would have its own false
    // overwritten if it finished without waiting.
    m_loading = true;
    loadRecordings(QPointer<CalendarEventDetail>(this), m_load.token());
}

// Accepts http and https addresses that name a host. QUrl keeps schemes in lower case, so the
// comparison also holds for one written in capitals. recordingAddress() applies the same test to
// the web application's origin.
bool CalendarEventDetail::isJoinableAddress(const QUrl &address)
{
    const QString scheme = address.scheme();
    return address.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        && !address.host().isEmpty();
}

// Gives the web page of a recording, or nothing when the recording has no uuid or the origin is
// not a web address. Path, query and fragment of the origin are replaced, so only its scheme,
// host, port and any user information carry over.
std::optional<QUrl> CalendarEventDetail::recordingAddress(const QUrl &origin, const CalendarLinkedRecording &recording)
{
    if (recording.uuid.isEmpty() || !isJoinableAddress(origin))
        return std::nullopt;
    QUrl address = origin;
    address.setPath(QStringLiteral("/"));
    address.setFragment(QString());
    // Both ids are percent-encoded, so a character such as & cannot start another parameter: "a&b"
    // becomes "a%26b". A missing workspace id leaves its parameter present but empty.
    const QByteArray query = "view=recordings&transcript_uuid=" + QUrl::toPercentEncoding(recording.uuid)
        + "&workspace_uuid=" + QUrl::toPercentEncoding(recording.workspaceUuid.value_or(QString()));
    // The query is already encoded, so strict parsing is used: it rejects malformed input instead
    // of repairing it, and the validity check below then yields no address.
    address.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    if (!address.isValid())
        return std::nullopt;
    return address;
}

QAbstractButton *CalendarEventDetail::startRecordingButton() const
{
    // isVisibleTo() asks whether the button would show once the sheet does. isVisible() would be
    // false for as long as the sheet itself is hidden.
    return m_startRecording->isVisibleTo(this) ? m_startRecording : nullptr;
}

void CalendarEventDetail::setCanStartRecording(bool canStart)
{
    m_canStartRecording = canStart;
    updateStartRecording();
}

void CalendarEventDetail::updateStartRecording()
{
    // The end must lie strictly in the future: an event ending at 1000 offers the button at 999
    // and no longer at 1000. All-day events and events without an end never offer it.
    m_startRecording->setVisible(!m_event.allDay && m_event.endAt && *m_event.endAt > m_clock.nowSeconds());
    m_startRecording->setEnabled(m_canStartRecording);
    // The tooltip explains why the button is disabled, and is emptied again when recording becomes
    // possible.
    m_startRecording->setToolTip(m_canStartRecording ? QString() : localizedEnglishText("Finish your current recording first"));
}

void CalendarEventDetail::showEvent(QShowEvent *event)
{
    // Time may have passed since construction, so the button is judged again before the sheet
    // appears.
    updateStartRecording();
    QDialog::showEvent(event);
}

// Fetches the event again by its id, for the recordings linked to it. A failure leaves the list
// empty and continues like an answer without recordings, so recordingsLoaded is emitted then too.
QCoro::Task<void> CalendarEventDetail::loadRecordings(QPointer<CalendarEventDetail> self, CancellationToken token)
{
    QList<CalendarLinkedRecording> recordings;
    try {
        auto fetching = fetchCalendarEvent(*self->m_client, self->m_event.id, token);
        const CalendarEventResponse response = co_await std::move(fetching);
        recordings = response.recordings.value_or(QList<CalendarLinkedRecording>());
    } catch (const std::exception &) {
        // A sheet without its recordings is still useful; nothing to say.
    }
    // The sheet may have been deleted during the wait, so `self` is tested before any member is
    // used. After a cancellation nothing is shown and no signal is sent.
    if (!self || token.isCancelled())
        co_return;
    self->m_loading = false;
    self->m_recordings = recordings;
    self->showRecordings();
    Q_EMIT self->recordingsLoaded();
}

// Replaces the links on display with those of m_recordings. A recording for which
// recordingAddress() gives nothing gets no link, and one without a title gets a general label.
void CalendarEventDetail::showRecordings()
{
    for (QAbstractButton *link : std::as_const(m_recordingLinks)) {
        // deleteLater() removes the button only when control is back in the event loop. Hiding it
        // now keeps it out of the layout's height, which is measured below.
        link->hide();
        link->deleteLater();
    }
    m_recordingLinks.clear();
    m_recordingsHeading->setVisible(!m_recordings.isEmpty());
    for (const CalendarLinkedRecording &recording : std::as_const(m_recordings)) {
        const std::optional<QUrl> address = recordingAddress(m_webAppOrigin, recording);
        if (!address)
            continue;
        QPushButton *link = linkButton(recording.title.value_or(localizedEnglishText("Recording")), *address, m_body->widget());
        m_recordingRows->addWidget(link);
        link->show(); // now, not on the next turn: the sheet measures it below
        m_recordingLinks.append(link);
    }
    // The sheet grows by what its body now lacks, within its screen; past that the body scrolls.
    const int lacking = m_body->sizeHint().height() - m_body->height();
    if (lacking > 0)
        resize(width(), height() + lacking);
}

} // namespace quendel
