#include "calendar/calendarrecordinglinkview.h"

#include "api/endpoints/calendarendpoints.h"
#include "core/error.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "ui/design/plaintext.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

namespace quendel {

namespace {

QLabel *makeLabel(QWidget *parent, qreal size, QFont::Weight weight)
{
    auto *label = plainLabel({}, parent);
    label->setFont(Theme::uiFont(size, weight));
    return label;
}

void colour(QLabel *label, const DynamicColor &color)
{
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, Theme::shared().color(color));
    label->setPalette(colors);
}

QDateTime momentOf(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000)).toLocalTime();
}

} // namespace

CalendarRecordingLinkView::CalendarRecordingLinkView(APIClient &apiClient, QString transcriptUUID, bool canEdit,
                                                     RenameHandler onRename, QWidget *parent)
    : QWidget(parent)
    , m_apiClient(apiClient)
    , m_transcriptUUID(std::move(transcriptUUID))
    , m_canEdit(canEdit)
    , m_onRename(std::move(onRename))
{
    setObjectName(QStringLiteral("CalendarRecordingLinkView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_row = new QWidget(this);
    m_row->setMinimumHeight(32);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_symbol = new QLabel(m_row);
    row->addWidget(m_symbol);
    m_title = makeLabel(m_row, 14, QFont::Medium);
    row->addWidget(m_title);
    m_time = makeLabel(m_row, 12, QFont::Normal);
    row->addWidget(m_time);
    row->addStretch(1);
    layout->addWidget(m_row);
    m_messageLabel = makeLabel(this, 13, QFont::Normal);
    m_messageLabel->setWordWrap(true);
    layout->addWidget(m_messageLabel);
    connect(&Theme::shared(), &Theme::changed, this, &CalendarRecordingLinkView::applyTheme);
    applyTheme();
    refresh();
    load();
}

CalendarRecordingLinkView::~CalendarRecordingLinkView() = default;

QString CalendarRecordingLinkView::meetingTitleText() const
{
    return m_row->isHidden() ? QString() : m_title->text();
}

std::optional<QString> CalendarRecordingLinkView::timeText(const CalendarMeetingLink &meeting, const QLocale &locale)
{
    if (!meeting.startAt)
        return std::nullopt;
    const QDateTime start = momentOf(*meeting.startAt);
    QString text = locale.toString(start.date(), QLocale::ShortFormat) + QStringLiteral(", ")
        + locale.toString(start.time(), QLocale::ShortFormat);
    if (meeting.endAt && *meeting.endAt > *meeting.startAt) {
        const QDateTime end = momentOf(*meeting.endAt);
        QString endText = locale.toString(end.time(), QLocale::ShortFormat);
        if (end.date() != start.date())
            endText = locale.toString(end.date(), QLocale::ShortFormat) + QStringLiteral(", ") + endText;
        text += QStringLiteral(" – ") + endText;
    }
    return text;
}

void CalendarRecordingLinkView::linkMeeting(const QString &calendarEventID)
{
    if (m_busy)
        return;
    m_busy = true;
    setMessage(std::nullopt);
    sendLink(QPointer<CalendarRecordingLinkView>(this), m_apiClient, m_transcriptUUID, calendarEventID, m_onRename);
}

// Not tied to the view: the service renames the transcript whatever the window shows meanwhile,
// so the answer's title goes to the transcript the request was for.
QCoro::Task<void> CalendarRecordingLinkView::sendLink(QPointer<CalendarRecordingLinkView> view, APIClient &apiClient,
                                                      QString uuid, QString eventID, RenameHandler onRename)
{
    try {
        auto linking = linkCalendarRecording(apiClient, uuid, eventID);
        const CalendarRecordingResponse answer = co_await std::move(linking);
        if (view)
            view->setLink(answer);
        if (answer.renamedTitle && onRename)
            onRename(uuid, *answer.renamedTitle);
    } catch (const std::exception &error) {
        if (view && !isCancellation(error))
            view->setMessage(errorText(error));
    }
    if (view)
        view->m_busy = false;
}

QCoro::Task<void> CalendarRecordingLinkView::load()
{
    const CancellationToken token = m_loading.renew();
    QPointer<CalendarRecordingLinkView> self(this);
    setLink(std::nullopt);
    setMessage(std::nullopt);
    try {
        auto fetching = fetchCalendarRecording(m_apiClient, m_transcriptUUID, token);
        const CalendarRecordingResponse answer = co_await std::move(fetching);
        if (!self || token.isCancelled())
            co_return;
        setLink(answer);
    } catch (const std::exception &error) {
        if (!self || token.isCancelled() || isCancellation(error))
            co_return;
        setMessage(errorText(error));
    }
}

void CalendarRecordingLinkView::setLink(std::optional<CalendarRecordingResponse> link)
{
    m_link = std::move(link);
    refresh();
}

void CalendarRecordingLinkView::setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    refresh();
}

void CalendarRecordingLinkView::applyTheme()
{
    m_symbol->setPixmap(symbols::icon(QStringLiteral("calendar"), palette::workspaceAccentColor).pixmap(QSize(14, 14)));
    colour(m_title, palette::workspacePrimaryTextColor);
    colour(m_time, palette::workspaceSecondaryTextColor);
    colour(m_messageLabel, palette::workspaceSecondaryTextColor);
}

void CalendarRecordingLinkView::refresh()
{
    const bool linked = m_link && m_link->meeting;
    m_row->setVisible(linked);
    if (linked) {
        const CalendarMeetingLink &meeting = *m_link->meeting;
        const std::optional<QString> time = timeText(meeting);
        m_title->setText(meeting.title);
        m_time->setText(time.value_or(QString()));
        m_time->setVisible(time.has_value());
        m_row->setToolTip(plainRichText(time ? meeting.title + QLatin1Char('\n') + *time : meeting.title));
        m_row->setAccessibleName(QStringLiteral("Linked meeting"));
        m_row->setAccessibleDescription(time ? meeting.title + QStringLiteral(", ") + *time : meeting.title);
    }
    m_messageLabel->setVisible(m_message.has_value());
    m_messageLabel->setText(m_message.value_or(QString()));
    // Nothing to show: the view takes no room in the header.
    setVisible(linked || m_message.has_value());
    Q_EMIT changed();
}

} // namespace quendel
