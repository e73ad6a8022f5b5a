#pragma once

#include "platform/notifications/pushtransport.h"

#include <QTimer>

namespace quendel::test {

/// A push transport that answers every request for a token, after an event-loop turn, with the
/// token, a failure, or nothing, as the test chose.
class FakePushTransport : public PushTransport {
    Q_OBJECT
public:
    enum class Answer { Nothing, Token, Failure };

    void registerForRemoteNotifications() override
    {
        ++requests;
        switch (answer) {
        case Answer::Nothing:
            break;
        case Answer::Token:
            QTimer::singleShot(0, this, [this] { Q_EMIT deviceTokenReceived(token); });
            break;
        case Answer::Failure:
            QTimer::singleShot(0, this, [this] { Q_EMIT registrationFailed(QStringLiteral("push service unreachable")); });
            break;
        }
    }

    Answer answer = Answer::Nothing;
    QByteArray token;
    int requests = 0;
};

} // namespace quendel::test
