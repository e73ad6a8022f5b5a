#pragma once

#include "recording/flow/microphoneaccess.h"
#include "recording/flow/recordinghudpresenting.h"
#include "recording/flow/recordingviewmodel.h"
#include "recording/recordingsessioncontrolling.h"

#include <QCoro/QCoroTimer>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

namespace quendel::test {

/// A recording session whose outcomes a test sets; every call answers after an event-loop turn
/// and first runs `onCall` with its name, so a test can look at the view model mid-operation.
class FakeRecordingSession : public RecordingSessionControlling {
public:
    void setLevelUpdateHandler(LevelHandler handler) override { levelHandler = std::move(handler); }

    QCoro::Task<void> start() override
    {
        // Counted before the suspension, so calls that fail or are still under way count too.
        ++starts;
        co_await answer("start");
        // Looked at after the suspension, so a failure set from `onCall` still hits this very
        // call. It stays set and fails later starts until the test clears it.
        if (startFailure)
            std::rethrow_exception(startFailure);
        recorderHeld = true;
    }

    QCoro::Task<void> pause() override
    {
        ++pauses;
        co_await answer("pause");
        if (pauseFailure) {
            // A failed pause adds no segment; the test chooses whether the recorder is still held
            // afterwards, as either can face the view model.
            recorderHeld = keepsRecorderOnPauseFailure;
            std::rethrow_exception(pauseFailure);
        }
        recorderHeld = false;
        ++segments;
    }

    QCoro::Task<QString> finalize() override
    {
        ++finalizes;
        co_await answer("finalize");
        if (finalizeFailure)
            std::rethrow_exception(finalizeFailure);
        // Start followed directly by finalize throws here, since only a successful pause adds a
        // segment.
        if (segments == 0)
            throw std::runtime_error("no segments");
        co_return QString(finalizedPath);
    }

    QCoro::Task<void> discard() override
    {
        ++discards;
        co_await answer("discard");
        // Only the recorder is let go: the segment count and the account stay as they were.
        recorderHeld = false;
    }

    bool hasActiveRecorder() const override { return recorderHeld; }
    void setRecordingAccount(const RecordingAccount &value) override { account = value; }
    std::optional<RecordingAccount> recordingAccount() const override { return account; }

    std::function<void(const char *call)> onCall;
    std::optional<RecordingAccount> account;
    LevelHandler levelHandler;
    std::exception_ptr startFailure;
    std::exception_ptr pauseFailure;
    bool keepsRecorderOnPauseFailure = true;
    std::exception_ptr finalizeFailure;
    QString finalizedPath;
    bool recorderHeld = false;
    int segments = 0;
    int starts = 0;
    int pauses = 0;
    int finalizes = 0;
    int discards = 0;

private:
    // `onCall` runs before the suspension, when the call's counter is already raised but its
    // outcome has not been applied: during "start", `hasActiveRecorder` still gives the earlier
    // value.
    QCoro::Task<void> answer(const char *call)
    {
        if (onCall)
            onCall(call);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
};

/// Answers with a fixed authorization, after an event-loop turn.
class FakeMicrophoneAccess : public MicrophoneAccess {
public:
    QCoro::Task<MicrophoneAuthorization> authorizationStatus() override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_return authorization;
    }
    QCoro::Task<bool> requestAccess() override
    {
        ++requests;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        // Granting leaves `authorization` as it is; a test that wants a later status to differ
        // sets it itself.
        co_return granted;
    }

    MicrophoneAuthorization authorization = MicrophoneAuthorization::Authorized;
    bool granted = true;
    int requests = 0;
};

/// Counts what the view model asks of the HUD.
class FakeHUD : public RecordingHUDPresenting {
public:
    void present(RecordingViewModel &) override
    {
        ++presents;
        visible = true;
    }
    // Only counted: `visible` changes through `present` and `dismiss`.
    void showPanelRespectingScreenSharing() override { ++broughtForward; }
    void dismiss() override
    {
        ++dismissals;
        visible = false;
    }
    bool isPanelVisible() const override { return visible; }

    int presents = 0;
    int broughtForward = 0;
    int dismissals = 0;
    bool visible = false;
};

} // namespace quendel::test
