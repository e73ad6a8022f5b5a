/*
 * Turns calendar operations into requests for the client, which decodes each reply into one of the
 * calendar records. Identifiers given as text pass through pathSegment before they join a path,
 * and small bodies use OneTextBody or EmptyRequestBody. The functions are not coroutines, so an
 * identifier that pathSegment refuses throws from the call itself, before there is a task to
 * await.
 */
#include "api/endpoints/calendarendpoints.h"

#include "api/apiclient.h"
#include "api/apiurl.h"
#include "api/endpoints/endpointrequest.h"

#include <QUuid>
#include <cmath>

namespace quendel {

namespace {

// A body of one text member whose key travels as written.
struct OneTextBody {
    // Not owned: the text must outlive toJson. The callers here pass string literals.
    const char *key;
    QString value;

    JsonObjectWriter toJson() const
    {
        // Keeps names such as "calendar_event_id" exactly as spelled.
        JsonObjectWriter writer(KeyEncoding::Exact);
        writer.set(key, value);
        return writer;
    }
};

// Only the identifier is escaped; rest is appended as it is, so it must start with "/" and already
// be valid path text. "a/b" with "/identify-speakers" gives
// "calendar/recordings/a%2Fb/identify-speakers".
QString recordingPath(const QString &transcriptUUID, const QString &rest = QString())
{
    return QStringLiteral("calendar/recordings/") + pathSegment(transcriptUUID) + rest;
}

} // namespace

std::optional<qint64> wholeSeconds(std::optional<double> seconds)
{
    constexpr double limit = 9223372036854775808.0; // 2^63
    // The range is tested before the cast because converting a double that does not fit is
    // undefined. The bounds differ on purpose: -2^63 fits a qint64, 2^63 does not, and the largest
    // qint64 has no exact double to compare with.
    if (!seconds || !std::isfinite(*seconds) || *seconds < -limit || *seconds >= limit)
        return std::nullopt;
    // Truncation goes toward zero, so 1.9 gives 1 and -1.9 gives -1.
    return static_cast<qint64>(std::trunc(*seconds));
}

QCoro::Task<CalendarEventsResponse> fetchCalendarEvents(APIClient &client, const QString &period, qint64 offset,
                                                        std::optional<double> startAt, std::optional<double> endAt,
                                                        const std::optional<CancellationToken> &cancellation)
{
    APIRequest request = endpointRequest("GET", QStringLiteral("calendar/events"), WorkspaceScope::None, cancellation);
    request.baseURL = client.baseURL();
    // This assignment replaces the whole list, so the time items must be appended after it.
    request.queryItems = {{QStringLiteral("period"), period}, {QStringLiteral("offset"), QString::number(offset)}};
    // An end without a usable start is dropped. Start 1700000000.9 without an end sends 1700000000
    // as both start_at and end_at. The order of the two is not checked.
    if (const auto start = wholeSeconds(startAt)) {
        request.queryItems.append({QStringLiteral("start_at"), QString::number(*start)});
        request.queryItems.append({QStringLiteral("end_at"), QString::number(wholeSeconds(endAt).value_or(*start))});
    }
    return client.request<CalendarEventsResponse>(std::move(request));
}

QCoro::Task<CalendarEventResponse> fetchCalendarEvent(APIClient &client, const QString &eventID,
                                                      const std::optional<CancellationToken> &cancellation)
{
    return client.request<CalendarEventResponse>(
        endpointRequest("GET", QStringLiteral("calendar/events/") + pathSegment(eventID), WorkspaceScope::TeamHeader, cancellation));
}

QCoro::Task<CalendarConnections> fetchCalendarConnections(APIClient &client,
                                                          const std::optional<CancellationToken> &cancellation)
{
    return client.request<CalendarConnections>(
        endpointRequest("GET", QStringLiteral("calendar/connections"), WorkspaceScope::None, cancellation));
}

QCoro::Task<CalendarAuthorization> createCalendarConnection(APIClient &client, const QString &calendarClient,
                                                            const std::optional<CancellationToken> &cancellation)
{
    // The reply holds the consent address; the connection itself is not part of it.
    return client.request<CalendarAuthorization>(endpointRequest("POST", QStringLiteral("calendar/connections"),
                                                                 WorkspaceScope::None, OneTextBody{"client", calendarClient}, cancellation));
}

QCoro::Task<CalendarAcknowledgement> deleteCalendarConnection(APIClient &client, qint64 accountID,
                                                              const std::optional<CancellationToken> &cancellation)
{
    return client.request<CalendarAcknowledgement>(
        endpointRequest("DELETE", QStringLiteral("calendar/connections/") + QString::number(accountID),
                        WorkspaceScope::None, EmptyRequestBody(), cancellation));
}

QCoro::Task<CalendarPreferences> updateCalendarPreferences(APIClient &client, const CalendarPreferences &preferences,
                                                           const std::optional<CancellationToken> &cancellation)
{
    // One type is both body and result: the caller gets the preferences the service answered with,
    // not an echo of the argument.
    return client.request<CalendarPreferences>(
        endpointRequest("PUT", QStringLiteral("calendar/preferences"), WorkspaceScope::None, preferences, cancellation));
}

QCoro::Task<CalendarRecordingResponse> fetchCalendarRecording(APIClient &client, const QString &transcriptUUID,
                                                              const std::optional<CancellationToken> &cancellation)
{
    return client.request<CalendarRecordingResponse>(
        endpointRequest("GET", recordingPath(transcriptUUID), WorkspaceScope::TeamHeader, cancellation));
}

QCoro::Task<CalendarRecordingResponse> linkCalendarRecording(APIClient &client, const QString &transcriptUUID,
                                                             const QString &calendarEventID,
                                                             const std::optional<CancellationToken> &cancellation)
{
    // Linking, reading and unlinking share one path and differ by method; each answers with the
    // recording's link state, so no second read is needed to learn it.
    return client.request<CalendarRecordingResponse>(endpointRequest(
        "PUT", recordingPath(transcriptUUID), WorkspaceScope::TeamHeader, OneTextBody{"calendar_event_id", calendarEventID}, cancellation));
}

QCoro::Task<CalendarRecordingResponse> unlinkCalendarRecording(APIClient &client, const QString &transcriptUUID,
                                                               const std::optional<CancellationToken> &cancellation)
{
    // The body is an empty JSON object; the path alone names the recording whose link is removed.
    return client.request<CalendarRecordingResponse>(
        endpointRequest("DELETE", recordingPath(transcriptUUID), WorkspaceScope::TeamHeader, EmptyRequestBody(), cancellation));
}

QCoro::Task<CalendarJob> identifyRecordingSpeakers(APIClient &client, const QString &transcriptUUID,
                                                   const std::optional<CancellationToken> &cancellation)
{
    // The id is made here and not handed back to the caller, so calling again after a failure
    // sends a different id instead of repeating the first request. The text is an upper-case UUID
    // of 36 characters, without braces.
    const QString requestID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return client.request<CalendarJob>(endpointRequest("POST",
                                                       recordingPath(transcriptUUID, QStringLiteral("/identify-speakers")),
                                                       WorkspaceScope::TeamHeader, OneTextBody{"request_id", requestID}, cancellation));
}

QCoro::Task<CalendarJob> fetchCalendarJob(APIClient &client, const QString &jobID,
                                          const std::optional<CancellationToken> &cancellation)
{
    // Takes the jobId of the record that identifyRecordingSpeakers yields and decodes the same
    // record type, so a caller can treat the first answer and later ones alike. One call asks
    // once; repeating it is up to the caller.
    return client.request<CalendarJob>(
        endpointRequest("GET", QStringLiteral("calendar/jobs/") + pathSegment(jobID), WorkspaceScope::TeamHeader, cancellation));
}

} // namespace quendel
