#include "calendar/calendartoolbarbutton.h"

#include "calendar/calendartoolbarmodel.h"
#include "core/localizedtext.h"
#include "ui/design/symbols.h"

#include <QDateTime>
#include <QLocale>
#include <QMenu>

namespace quendel {

namespace {

constexpr int shownEvents = 5;

QString eventLine(const CalendarEvent &event)
{
    const QString title = event.title.trimmed().isEmpty()
        ? localizedText(QStringLiteral("calendar.event.untitled"), QStringLiteral("Untitled meeting"))
        : event.title.trimmed();
    if (event.allDay || !event.startAt)
        return title;
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(qint64(*event.startAt * 1000.0));
    return QLocale().toString(start.toLocalTime(), QLocale::ShortFormat) + QStringLiteral(" · ") + title;
}

} // namespace

CalendarToolbarButton::CalendarToolbarButton(CalendarToolbarModel &model, std::function<bool()> canStartRecording,
                                             std::function<void(const CalendarEvent &)> onRecord,
                                             std::function<void()> onOpenCalendar, QWidget *parent)
    : QToolButton(parent)
    , m_model(model)
    , m_canStartRecording(std::move(canStartRecording))
    , m_onRecord(std::move(onRecord))
    , m_onOpenCalendar(std::move(onOpenCalendar))
{
    setObjectName(QStringLiteral("calendarToolbarButton"));
    const QString title = localizedText(QStringLiteral("Calendar"), QStringLiteral("Calendar"));
    setText(title);
    setToolTip(title);
    setAccessibleName(title);
    setIcon(symbols::icon(QStringLiteral("calendar"), palette::workspacePrimaryTextColor));
    setIconSize(QSize(18, 18));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(true);
    // The menu opens on click, under the button, without the drop-down arrow of a menu button.
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("calendarToolbarMenu"));
    connect(m_menu, &QMenu::aboutToShow, this, &CalendarToolbarButton::rebuildMenu);
    connect(this, &QToolButton::clicked, this, [this] { m_menu->popup(mapToGlobal(rect().bottomLeft())); });
    rebuildMenu();
}

void CalendarToolbarButton::rebuildMenu()
{
    QMenu *menu = m_menu;
    menu->clear();
    if (m_model.errorMessage()) {
        menu->addAction(*m_model.errorMessage())->setEnabled(false);
    } else if (m_model.accounts().isEmpty()) {
        menu->addAction(localizedText(QStringLiteral("calendar.connect"), QStringLiteral("Connect a calendar…")),
                        this, [this] { m_onOpenCalendar(); });
        return;
    } else if (m_model.upcomingEvents().isEmpty()) {
        menu->addAction(localizedText(QStringLiteral("calendar.upcoming.empty"), QStringLiteral("No upcoming meetings")))
            ->setEnabled(false);
    }
    const bool canRecord = m_canStartRecording();
    for (const CalendarEvent &event : m_model.upcomingEvents().mid(0, shownEvents)) {
        QAction *record = menu->addAction(symbols::icon(QStringLiteral("record.circle"), palette::workspaceRecordingColor),
                                          eventLine(event), this, [this, event] { m_onRecord(event); });
        record->setToolTip(localizedText(QStringLiteral("calendar.notification.record"), QStringLiteral("Record")));
        record->setEnabled(canRecord);
    }
    menu->addSeparator();
    menu->addAction(localizedText(QStringLiteral("calendar.open"), QStringLiteral("Open Calendar")), this,
                    [this] { m_onOpenCalendar(); });
}

} // namespace quendel
