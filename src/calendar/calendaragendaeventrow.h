#pragma once

#include "api/endpoints/calendarrecords.h"

#include <QAbstractButton>
#include <QWidget>

class QLabel;

namespace quendel {

class WorkspaceActionButton;

/// One meeting of the agenda: its start and end times beside its title (and its account's e-mail
/// when the agenda mixes accounts) as one button that opens the meeting, and "Record" while the
/// meeting has not ended. Solo events are drawn quieter; the row lights up under the pointer.
class CalendarAgendaEventRow : public QWidget {
    Q_OBJECT
public:
    /// `nowSeconds` decides whether "Record" is offered.
    CalendarAgendaEventRow(const CalendarEvent &event, bool showsAccount, double nowSeconds, QWidget *parent = nullptr);

    const CalendarEvent &event() const { return m_event; }
    /// Offers or withdraws "Record" for the time `nowSeconds`, in place.
    /// Offers "Record" for a meeting that has not ended, enabled while a recording may start.
    void updateRecordOffer(double nowSeconds, bool canStartRecording);
    /// Whether "Record" is offered for a timed event ending after `nowSeconds`.
    static bool offersRecord(const CalendarEvent &event, double nowSeconds);

    QAbstractButton *openButton() const { return m_open; }
    QAbstractButton *recordButton() const;
    QLabel *startLabel() const { return m_startLabel; }
    QLabel *endLabel() const { return m_endLabel; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *accountLabel() const { return m_accountLabel; }
    bool isHovered() const { return m_hovered; }

Q_SIGNALS:
    void openRequested();
    void recordRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyColors();

    CalendarEvent m_event;
    bool m_hovered = false;
    QAbstractButton *m_open = nullptr;
    WorkspaceActionButton *m_record = nullptr;
    QLabel *m_startLabel = nullptr;
    QLabel *m_endLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_accountLabel = nullptr;
};

} // namespace quendel
