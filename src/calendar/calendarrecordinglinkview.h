#pragma once

#include "api/endpoints/calendarrecords.h"
#include "core/cancellationtoken.h"

#include <QLocale>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QLabel;

namespace quendel {

class APIClient;

/// The calendar meeting an open transcript's recording belongs to, shown in the reader's header:
/// the meeting's title and time when one is linked, and one line for a failure. It loads the link
/// when made; linking a meeting asks the service, which may rename the transcript.
class CalendarRecordingLinkView : public QWidget {
    Q_OBJECT
public:
    /// Called with the uuid of the transcript that was linked and its new title. The uuid is the
    /// one the view was made for, whatever the reader shows by the time the answer arrives.
    using RenameHandler = std::function<void(const QString &transcriptUUID, const QString &title)>;

    /// `apiClient` must outlive the view and every link it starts. Starts loading the link.
    CalendarRecordingLinkView(APIClient &apiClient, QString transcriptUUID, bool canEdit, RenameHandler onRename,
                              QWidget *parent = nullptr);
    ~CalendarRecordingLinkView() override;

    const QString &transcriptUUID() const { return m_transcriptUUID; }
    bool canEdit() const { return m_canEdit; }
    /// The link as last loaded or returned by a change; none while loading or after a failed load.
    const std::optional<CalendarRecordingResponse> &link() const { return m_link; }
    const std::optional<QString> &message() const { return m_message; }
    bool isBusy() const { return m_busy; }
    /// The shown meeting row's title (empty without a meeting).
    QString meetingTitleText() const;

    /// Links the transcript to the meeting `calendarEventID`. Ignored while busy. The request
    /// finishes even when the view goes; its new title then still reaches `onRename`.
    void linkMeeting(const QString &calendarEventID);

    /// The meeting's start (abbreviated date, short time) and, when later, its end (its date only
    /// on another day); none without a start.
    static std::optional<QString> timeText(const CalendarMeetingLink &meeting, const QLocale &locale = QLocale());

Q_SIGNALS:
    /// The link, the message or whether the view shows changed.
    void changed();

private:
    QCoro::Task<void> load();
    static QCoro::Task<void> sendLink(QPointer<CalendarRecordingLinkView> view, APIClient &apiClient, QString uuid,
                                      QString eventID, RenameHandler onRename);
    void setLink(std::optional<CalendarRecordingResponse> link);
    void setMessage(std::optional<QString> message);
    void refresh();
    void applyTheme();

    APIClient &m_apiClient;
    QString m_transcriptUUID;
    bool m_canEdit;
    RenameHandler m_onRename;
    ScopedCancellation m_loading;
    std::optional<CalendarRecordingResponse> m_link;
    std::optional<QString> m_message;
    bool m_busy = false;
    QWidget *m_row;
    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_time;
    QLabel *m_messageLabel;
};

} // namespace quendel
