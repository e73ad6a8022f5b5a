#pragma once

#include "standin/democalendar.h"
#include "standin/demolibrary.h"
#include "standin/standinserver.h"

#include <QMutex>
#include <QSet>
#include <atomic>
#include <memory>

namespace quendel::standin {

/// The browser side of connecting a calendar: POST calendar/connections answers the address of a
/// consent page on the stand-in itself; choosing "Allow" there connects a second demo account and
/// sends the browser on to "quendel://calendar/connected?state=…". It can also be told to answer a
/// preference save with other values than those sent, as a service that did not keep them does.
/// Thread-safe.
class DemoCalendarConnections {
public:
    static constexpr qint64 connectedAccountID = 77;
    static inline const char *connectedAccountEmail = "work@example.invalid";

    explicit DemoCalendarConnections(std::shared_ptr<DemoCalendar> calendar);

    /// POST calendar/connections with {"client": …}: a consent page under `baseUrl`.
    Reply authorizationReply(const RecordedRequest &request, const QByteArray &baseUrl);
    /// GET /calendar/consent?state=…: the page with "Allow" and "Deny".
    Reply consentPageReply(const RecordedRequest &request) const;
    /// POST /calendar/consent (form "state", "choice"): connects the account on "allow", then
    /// redirects to the application's callback; a state is used once.
    Reply consentAnswerReply(const RecordedRequest &request);
    /// PUT calendar/preferences: stored as usual, then answered with the reminders switch turned
    /// over while `answerOtherPreferences` is on.
    Reply preferencesReply(const RecordedRequest &request);

    void setAnswerOtherPreferences(bool on) { m_answerOtherPreferences = on; }

private:
    std::shared_ptr<DemoCalendar> m_calendar;
    mutable QMutex m_mutex;
    QSet<QString> m_pendingStates;
    std::atomic_bool m_answerOtherPreferences = false;
};

/// Serves `connections` on `server`: the API routes through `wrap` (sign-in), the consent page as
/// the browser sees it, without.
void installCalendarConnectionRoutes(StandinServer &server, std::shared_ptr<DemoCalendarConnections> connections,
                                     const HandlerWrap &wrap = {});

} // namespace quendel::standin
