#pragma once

#include "api/endpoints/calendarrecords.h"

#include <QWidget>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QLabel;

namespace quendel {

/// The meeting a recording is linked to, in one row: a calendar symbol, the meeting's title and
/// time (side by side where they fit, else one above the other), and the actions handed in. The
/// title is shown as the plain text it is.
class CalendarRecordingLinkRow : public QWidget {
    Q_OBJECT
public:
    /// `actions` (may be null) is laid at the row's end and owned by the row.
    explicit CalendarRecordingLinkRow(QWidget *actions = nullptr, QWidget *parent = nullptr);

    const CalendarMeetingLink &meeting() const { return m_meeting; }
    /// Shows `meeting`, in place.
    void setMeeting(const CalendarMeetingLink &meeting);

    QLabel *titleLabel() const { return m_title; }
    QLabel *timeLabel() const { return m_time; }
    /// Whether title and time share one line.
    bool isOneLine() const;

    /// The meeting's start (abbreviated date and short time) and, when it ends later, " – " and
    /// its end (the time alone on the start's day, else with its date), in the current locale
    /// and time zone; none without a start.
    static std::optional<QString> timeText(const CalendarMeetingLink &meeting);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyTheme();
    void arrangeText();

    CalendarMeetingLink m_meeting;
    QLabel *m_symbol;
    QWidget *m_text;
    QBoxLayout *m_textLayout;
    QLabel *m_title;
    QLabel *m_time;
};

} // namespace quendel
