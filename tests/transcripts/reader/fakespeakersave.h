#pragma once

#include "api/apierror.h"
#include "transcripts/reader/speakersave.h"

#include <QCoro/QCoroTimer>
#include <QList>
#include <chrono>
#include <optional>

namespace quendel::test {

/// A speaker save that records every edit and, after a short pause (so the saving state can be
/// seen), finishes normally or fails with a server error of the next queued status.
class FakeSpeakerSave {
public:
    QList<SpeakerEdit> sent;
    QList<std::pair<int, QString>> failures;
    std::chrono::milliseconds pause{30};

    SpeakerSave save()
    {
        return [this](SpeakerEdit edit) { return run(this, std::move(edit)); };
    }

private:
    static QCoro::Task<void> run(FakeSpeakerSave *self, SpeakerEdit edit)
    {
        self->sent.append(edit);
        co_await QCoro::sleepFor(self->pause);
        if (!self->failures.isEmpty()) {
            const auto [status, message] = self->failures.takeFirst();
            throw APIError::serverError(status, message);
        }
    }
};

} // namespace quendel::test
