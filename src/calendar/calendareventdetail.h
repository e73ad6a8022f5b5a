#pragma once

#include "api/endpoints/calendarrecords.h"
#include "core/cancellationtoken.h"

#include <QDialog>
#include <QPointer>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quendel {

class APIClient;
class CalendarElidedLabel;
class Clock;

/// A meeting's details in a sheet: its title, date and time, location and participants, the
/// recordings already linked to it as links into the web application, "Start recording" while it
/// has not ended, and "Join meeting" for a web meeting address.
class CalendarEventDetail : public QDialog {
    Q_OBJECT
public:
    using OnRecord = std::function<void(const CalendarEvent &event)>;

    /// Starts loading the linked recordings at once. `webAppOrigin` is the web application the
    /// recording links lead to; `client` and `clock` must outlive the sheet. The sheet does not
    /// close itself when "Start recording" calls `onRecord`.
    CalendarEventDetail(APIClient &client, const CalendarEvent &event, OnRecord onRecord, const QUrl &webAppOrigin,
                        Clock &clock, QWidget *parent = nullptr);

    const CalendarEvent &event() const { return m_event; }
    const QList<CalendarLinkedRecording> &recordings() const { return m_recordings; }
    bool isLoading() const { return m_loading; }

    /// The web application's page of `recording`: "/?view=recordings&transcript_uuid=…&workspace_uuid=…"
    /// on `origin`, both values percent-encoded (an absent workspace leaves the last one empty).
    /// None for an empty uuid or an origin that is not an http or https address.
    static std::optional<QUrl> recordingAddress(const QUrl &origin, const CalendarLinkedRecording &recording);
    /// Whether a meeting address may be opened: http or https with a host. Invitations come from
    /// anyone, and the desktop's opener would also run file:, smb: and every other handler.
    static bool isJoinableAddress(const QUrl &address);

    /// Whether a recording may start now (none runs): "Start recording" is disabled otherwise, as
    /// the agenda's and the toolbar's record buttons are.
    void setCanStartRecording(bool canStart);

    QAbstractButton *doneButton() const { return m_done; }
    /// Null while not offered.
    QAbstractButton *startRecordingButton() const;
    /// Null while not offered.
    QAbstractButton *joinButton() const { return m_join; }
    /// The title as shown: a few lines at most, the whole title in its tooltip.
    CalendarElidedLabel *titleLabel() const { return m_title; }
    QLabel *locationLabel() const { return m_location; }
    /// What lies between the heading and the actions; it scrolls when the screen cannot hold it.
    QScrollArea *body() const { return m_body; }
    const QList<QLabel *> &participantLabels() const { return m_participants; }
    QLabel *recordingsHeading() const { return m_recordingsHeading; }
    /// The links of the linked recordings, in order; each carries its address in "address".
    const QList<QAbstractButton *> &recordingLinks() const { return m_recordingLinks; }

Q_SIGNALS:
    /// The linked recordings were loaded, or their load failed.
    void recordingsLoaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<void> loadRecordings(QPointer<CalendarEventDetail> self, CancellationToken token);
    void showRecordings();
    void updateStartRecording();

    QPointer<APIClient> m_client;
    CalendarEvent m_event;
    OnRecord m_onRecord;
    QUrl m_webAppOrigin;
    Clock &m_clock;
    QList<CalendarLinkedRecording> m_recordings;
    bool m_loading = false;
    bool m_canStartRecording = true;
    ScopedCancellation m_load;
    QAbstractButton *m_done = nullptr;
    QAbstractButton *m_startRecording = nullptr;
    QAbstractButton *m_join = nullptr;
    CalendarElidedLabel *m_title = nullptr;
    QLabel *m_location = nullptr;
    QScrollArea *m_body = nullptr;
    QList<QLabel *> m_participants;
    QLabel *m_recordingsHeading = nullptr;
    QVBoxLayout *m_recordingRows = nullptr;
    QList<QAbstractButton *> m_recordingLinks;
};

} // namespace quendel
