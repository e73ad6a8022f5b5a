#pragma once

#include "api/endpoints/calendarrecords.h"
#include "core/cancellationtoken.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QLabel;

namespace quendel {

class CalendarToolbarModel;
class CalendarToolbarPopover;
class Clock;

/// The toolbar's calendar button: a capsule naming the meeting on now or next with its time, or
/// the calendar's state in a few words. It moves on at a minute timeline of its own and at every
/// change of the model. A click opens the popover of up to four meetings (a second click closes
/// it); from there a recording linked to a meeting starts, the calendar opens, a failed load is
/// retried or the connections sheet opens. It asks the model for a refresh when the popover
/// opens (unforced), on "Try again" and when the connections sheet closes (forced).
class CalendarToolbarButton : public QAbstractButton {
    Q_OBJECT
public:
    /// Opens the calendar connections in a window-modal dialog over `parent`; the dialog deletes
    /// itself once closed, and its `finished` signal says that it closed.
    using ConnectionSheetOpener = std::function<QDialog *(QWidget *parent)>;

    static constexpr int shownEvents = 4;
    /// The title gives way (elided at its tail) beyond this width; the time text never does.
    static constexpr int titleWidth = 190;
    static constexpr std::chrono::seconds tickInterval{60};

    /// `model` and `clock` must outlive the button.
    CalendarToolbarButton(CalendarToolbarModel &model, Clock &clock, ConnectionSheetOpener openConnectionSheet,
                          std::function<void(const CalendarEvent &)> onRecord, std::function<void()> onOpenCalendar,
                          QWidget *parent = nullptr);
    ~CalendarToolbarButton() override;

    /// Whether a new recording may start now; handed on to the popover.
    void setCanStartRecording(bool canStart);
    bool canStartRecording() const { return m_canStartRecording; }

    /// The label: the meeting's title (or the state's text) and its time text.
    const QString &title() const { return m_title; }
    const std::optional<QString> &subtitle() const { return m_subtitle; }
    /// The title as drawn, elided within `titleWidth`.
    QString shownTitle() const;
    /// The moment of the last minute tick.
    const QDateTime &tickDate() const { return m_tickDate; }
    /// The meetings the popover shows: at most four not yet ended at the tick, in toolbar order.
    const QList<CalendarEvent> &upcomingEvents() const { return m_upcoming; }

    CalendarToolbarPopover *popover() const { return m_popover; }
    bool isPresented() const;
    /// The connections sheet while it shows.
    QDialog *connectionSheet() const { return m_connectionSheet; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void canStartRecordingChanged(bool canStart);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> runTimeline(CancellationToken token);
    void rebuild();
    void toggle();
    void closeAnd(const std::function<void()> &then);
    void showConnectionSheet();

    CalendarToolbarModel &m_model;
    Clock &m_clock;
    ConnectionSheetOpener m_openConnectionSheet;
    std::function<void(const CalendarEvent &)> m_onRecord;
    std::function<void()> m_onOpenCalendar;
    bool m_canStartRecording = false;
    QDateTime m_tickDate;
    QList<CalendarEvent> m_upcoming;
    QString m_title;
    std::optional<QString> m_subtitle;
    QLabel *m_symbol;
    QLabel *m_titleLabel;
    QLabel *m_subtitleLabel;
    QLabel *m_chevron;
    CalendarToolbarPopover *m_popover;
    QPointer<QDialog> m_connectionSheet;
    ScopedCancellation m_timeline;
};

} // namespace quendel
