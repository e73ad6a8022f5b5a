#pragma once

#include "../flow/flowfakes.h"
#include "api/fakeworkspacecontext.h"
#include "core/clock.h"
#include "recording/flow/recordingviewmodel.h"
#include "testsupport.h"
#include "ui/uitestsupport.h"

#include <memory>
#include <vector>

namespace quendel::test {

/// Signed-out recording view models over fake sessions on a manual clock, driven into the HUD's
/// states through their own operations.
struct HUDModels {
    std::unique_ptr<RecordingViewModel> makeViewModel(RecordingHUDPresenting *hudController = nullptr)
    {
        RecordingViewModelEnvironment environment;
        environment.clock = modelClock ? modelClock : &clock;
        environment.microphone = microphone;
        environment.hud = hudController ? hudController : &fakeHUD;
        environment.makeSession = [this] {
            auto session = std::make_shared<FakeRecordingSession>();
            session->finalizedPath = QStringLiteral("/nonexistent/recording.wav");
            sessions.push_back(session);
            return session;
        };
        return std::make_unique<RecordingViewModel>(nullptr, &context, environment);
    }

    FakeRecordingSession &session() { return *sessions.back(); }

    void record(RecordingViewModel &model) { await(model.start()); }
    void pause(RecordingViewModel &model)
    {
        record(model);
        await(model.pause());
    }
    /// Signed out, so the send fails and the recording is kept.
    void fail(RecordingViewModel &model)
    {
        pause(model);
        await(model.send());
    }

    ManualClock clock;
    /// The view models' clock when set (the system's, where time must really pass); else `clock`.
    Clock *modelClock = nullptr;
    FakeHUD fakeHUD;
    FakeWorkspaceContext context;
    std::shared_ptr<FakeMicrophoneAccess> microphone = std::make_shared<FakeMicrophoneAccess>();
    std::vector<std::shared_ptr<FakeRecordingSession>> sessions;
};

class HUDTest : public ThemeTest, public HUDModels {
protected:
    void TearDown() override
    {
        processEventsFor(std::chrono::milliseconds(30));
        ThemeTest::TearDown();
    }
};

} // namespace quendel::test
