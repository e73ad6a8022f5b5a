#pragma once

#include "api/endpoints/calendarrecords.h"
#include "core/cancellationtoken.h"

#include <QDialog>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QListView;

namespace quendel {

class APIClient;
class CalendarEventListModel;

/// The dialog in which the user chooses the meeting a recording belongs to: meetings suggested
/// for the recording's own time (only with a start), upcoming ones or past ones, a page at a time.
/// A choice calls `onSelect` once and closes the dialog; Cancel closes it without a choice.
class CalendarMeetingPicker : public QDialog {
    Q_OBJECT
public:
    using OnSelect = std::function<void(const CalendarEvent &event)>;

    static inline const QString suggestedPeriod = QStringLiteral("suggested");
    static inline const QString upcomingPeriod = QStringLiteral("upcoming");
    static inline const QString pastPeriod = QStringLiteral("past");

    /// `start` and `end` are the recording's, in seconds since 1970 (no end while it runs).
    CalendarMeetingPicker(APIClient &client, std::optional<double> start, std::optional<double> end, OnSelect onSelect,
                          QWidget *parent = nullptr);

    QString period() const { return m_period; }
    /// Shows the list of `period` ("suggested", "upcoming" or "past"), loading its first page.
    void setPeriod(const QString &period);
    /// Appends the next page; ignored while any load runs or when there is none.
    void loadMore();

    const QList<CalendarEvent> &events() const;
    std::optional<qint64> nextOffset() const { return m_nextOffset; }
    /// The text of the last failed load; none after a successful one.
    std::optional<QString> error() const { return m_error; }
    bool isLoading() const { return m_loadsRunning > 0; }

    /// The period buttons, by period.
    QAbstractButton *periodButton(const QString &period) const;
    QListView *listView() const { return m_list; }
    QLabel *emptyLabel() const { return m_empty; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QAbstractButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    /// A load ended (answered, failed or dropped).
    void loadFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QCoro::Task<void> load(QPointer<CalendarMeetingPicker> self, bool append, QString period,
                                  std::optional<CancellationToken> token);
    void activateRow(const QModelIndex &index);
    void updateTexts();

    QPointer<APIClient> m_client;
    std::optional<double> m_start;
    std::optional<double> m_end;
    OnSelect m_onSelect;
    QString m_period = suggestedPeriod;
    std::optional<qint64> m_nextOffset;
    std::optional<QString> m_error;
    int m_loadsRunning = 0;
    bool m_chosen = false;
    ScopedCancellation m_periodLoad;
    CalendarEventListModel *m_model = nullptr;
    QButtonGroup *m_periods = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
    QLabel *m_errorLabel = nullptr;
    QAbstractButton *m_cancel = nullptr;
};

} // namespace quendel
