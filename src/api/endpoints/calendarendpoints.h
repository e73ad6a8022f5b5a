#pragma once

#include "api/endpoints/calendarrecords.h"
#include "core/cancellationtoken.h"

#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace quendel {

class APIClient;

// The calendar operations. The user's accounts and preferences are account-level and never carry
// a workspace header; events, a recording's meeting link and speaker identification speak for the
// selected team workspace.

/// Seconds since 1970 truncated toward zero to whole seconds; none when they are not finite or the
/// result does not fit a signed 64-bit integer.
std::optional<qint64> wholeSeconds(std::optional<double> seconds);

/// GET "calendar/events": "period", "offset", and "start_at"/"end_at" (whole seconds, truncated
/// toward zero) only with a usable start; "end_at" repeats the start when the end is missing or
/// unusable. A value that is not finite or does not fit 64 bits counts as missing.
QCoro::Task<CalendarEventsResponse> fetchCalendarEvents(APIClient &client, const QString &period, qint64 offset,
                                                        std::optional<double> startAt, std::optional<double> endAt,
                                                        const std::optional<CancellationToken> &cancellation = std::nullopt);
QCoro::Task<CalendarEventResponse> fetchCalendarEvent(APIClient &client, const QString &eventID,
                                                      const std::optional<CancellationToken> &cancellation = std::nullopt);

QCoro::Task<CalendarConnections> fetchCalendarConnections(APIClient &client,
                                                          const std::optional<CancellationToken> &cancellation = std::nullopt);
/// Asks for the consent page of a new connection; `calendarClient` is sent as "client".
QCoro::Task<CalendarAuthorization> createCalendarConnection(APIClient &client, const QString &calendarClient,
                                                            const std::optional<CancellationToken> &cancellation = std::nullopt);
QCoro::Task<CalendarAcknowledgement> deleteCalendarConnection(APIClient &client, qint64 accountID,
                                                              const std::optional<CancellationToken> &cancellation = std::nullopt);
QCoro::Task<CalendarPreferences> updateCalendarPreferences(APIClient &client, const CalendarPreferences &preferences,
                                                           const std::optional<CancellationToken> &cancellation = std::nullopt);

QCoro::Task<CalendarRecordingResponse> fetchCalendarRecording(APIClient &client, const QString &transcriptUUID,
                                                              const std::optional<CancellationToken> &cancellation = std::nullopt);
QCoro::Task<CalendarRecordingResponse> linkCalendarRecording(APIClient &client, const QString &transcriptUUID,
                                                             const QString &calendarEventID,
                                                             const std::optional<CancellationToken> &cancellation = std::nullopt);
QCoro::Task<CalendarRecordingResponse> unlinkCalendarRecording(APIClient &client, const QString &transcriptUUID,
                                                               const std::optional<CancellationToken> &cancellation = std::nullopt);
/// Starts speaker identification; every call sends a new "request_id".
QCoro::Task<CalendarJob> identifyRecordingSpeakers(APIClient &client, const QString &transcriptUUID,
                                                   const std::optional<CancellationToken> &cancellation = std::nullopt);
QCoro::Task<CalendarJob> fetchCalendarJob(APIClient &client, const QString &jobID,
                                          const std::optional<CancellationToken> &cancellation = std::nullopt);

} // namespace quendel
