#pragma once

#include "api/endpoints/calendarrecords.h"
#include "calendar/calendaragendaday.h"
#include "ui/design/palette.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quendel {

class ActivityIndicator;
class CalendarAgendaEventRow;
class Clock;

/// The calendar agenda's drawing: the header (title, "Calendars", refresh, the period tabs and a
/// progress indicator while loading) over a scroll area that holds a status card when there is
/// nothing to list, or the error banner, one card per day and "Load more events". Day cards are
/// built as they scroll into view. It holds no data of its own: its owner sets the state and
/// answers its signals.
class CalendarAgendaPanel : public QWidget {
    Q_OBJECT
public:
    /// The page colour of the calendar screens.
    static constexpr DynamicColor pageColor{qRgb(19, 21, 28), qRgb(251, 251, 253)};

    struct State {
        QList<CalendarEvent> events;
        QString period = QStringLiteral("upcoming");
        bool isLoading = false;
        std::optional<QString> error;
        bool hasMore = false;
        /// A recording may start now: the rows' "Record" buttons are enabled.
        bool canStartRecording = true;
    };

    /// `clock` decides "Today" and which meetings can still be recorded; it must outlive the panel.
    explicit CalendarAgendaPanel(Clock &clock, QWidget *parent = nullptr);
    ~CalendarAgendaPanel() override;

    /// Shows `state`. Day cards are built anew only when the events or the period changed; the
    /// rest (titles, "Record", enabled buttons) is updated in place.
    void setState(const State &state);
    const State &state() const { return m_state; }
    /// The day groups shown, in display order.
    const QList<CalendarAgendaDay> &days() const { return m_days; }

    QScrollArea *scrollArea() const { return m_scroll; }
    QAbstractButton *settingsButton() const { return m_settings; }
    QAbstractButton *refreshButton() const { return m_refresh; }
    QAbstractButton *periodTab(const QString &period) const;
    ActivityIndicator *progressIndicator() const { return m_progress; }
    QWidget *statusCard() const { return m_statusCard; }
    /// The status card's symbol name ("calendar" or "exclamationmark.triangle").
    QString statusSymbol() const;
    QLabel *statusTitle() const { return m_statusTitle; }
    QLabel *statusMessage() const { return m_statusMessage; }
    QAbstractButton *statusButton() const { return m_statusButton; }
    QWidget *errorBanner() const { return m_banner; }
    QLabel *errorBannerText() const { return m_bannerText; }
    QAbstractButton *errorBannerButton() const { return m_bannerButton; }
    QAbstractButton *loadMoreButton() const { return m_loadMore; }
    /// The day cards built so far, in display order.
    int builtDayCount() const { return int(m_sections.size()); }
    QLabel *dayTitleLabel(int day) const;
    /// The rows of the day cards built so far, in display order.
    QList<CalendarAgendaEventRow *> rows() const;
    /// The separators of the day card `day`, in order.
    QList<QWidget *> daySeparators(int day) const;

Q_SIGNALS:
    void settingsRequested();
    void refreshRequested();
    void loadMoreRequested();
    void periodChosen(const QString &period);
    void openRequested(const CalendarEvent &event);
    void recordRequested(const CalendarEvent &event);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class DaySection;

    QWidget *makeHeader();
    QWidget *makeStatusCard();
    QWidget *makeErrorBanner();
    void rebuildDays();
    void buildVisibleDays();
    void updateStatus();
    void updateInPlace();

    Clock &m_clock;
    State m_state;
    QList<CalendarAgendaDay> m_days;
    bool m_showsAccounts = false;
    QList<QPointer<DaySection>> m_sections;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_dayColumn = nullptr;
    QAbstractButton *m_settings = nullptr;
    QAbstractButton *m_refresh = nullptr;
    QList<QAbstractButton *> m_tabs;
    ActivityIndicator *m_progress = nullptr;
    QWidget *m_statusCard = nullptr;
    QWidget *m_statusSymbol = nullptr;
    QLabel *m_statusTitle = nullptr;
    QLabel *m_statusMessage = nullptr;
    QAbstractButton *m_statusButton = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QAbstractButton *m_bannerButton = nullptr;
    QWidget *m_loadMoreRow = nullptr;
    QAbstractButton *m_loadMore = nullptr;
};

} // namespace quendel
