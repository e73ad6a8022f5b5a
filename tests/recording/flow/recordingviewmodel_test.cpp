#include "flowfakes.h"
#include "recording/flow/recordingviewmodel.h"
#include "recording/flow/recoveredrecordingsession.h"
#include "recording/recordingerror.h"
#include "recording/segmentedrecordingerror.h"
#include "session/autherror.h"
#include "testsupport.h"
#include "uploadtestsupport.h"

#include <QDir>
#include <QFileInfo>

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

using State = RecordingHUDState;

/// A view model on a manual clock over fake sessions, microphone and HUD; with an API client
/// against the stand-in when a test asks for one.
class RecordingViewModelTest : public UploadTest {
public:
    void TearDown() override
    {
        // Waits of the view models run on the manual clock: let them end while it still exists.
        processEventsFor(50ms);
    }

    // Signed out means the model gets a null client, which makes a later send fail. The
    // environment is filled in here, so `microphone` and `signedInAccount` must be set before this
    // call; `nextStartFailure` and `finalizedPath` are read later, when a session is made.
    std::unique_ptr<RecordingViewModel> makeViewModel(bool signedIn)
    {
        RecordingViewModelEnvironment environment;
        environment.clock = &clock;
        environment.microphone = microphone;
        environment.hud = &hud;
        // The real transcoder runs, but writes into the test's own folder, which is where
        // `convertedFiles` looks for the results.
        environment.transcode = [this](QString source, OggOpusTranscoder::ProgressHandler progress) {
            return OggOpusTranscoder::transcode(std::move(source), folder.path(), std::move(progress));
        };
        // Runs when the model needs a new session, not when the model is built. Changing
        // `nextStartFailure` afterwards does not touch a session that exists already; that one is
        // changed through `session()`.
        environment.makeSession = [this] {
            auto session = std::make_shared<FakeRecordingSession>();
            session->startFailure = nextStartFailure;
            session->finalizedPath = finalizedPath;
            sessions.push_back(session);
            return session;
        };
        environment.signedInAccount = signedInAccount;
        return std::make_unique<RecordingViewModel>(signedIn ? client.get() : nullptr, &context, environment);
    }

    // Needs a recording that got as far as making a session: on an empty list `back()` is
    // undefined.
    FakeRecordingSession &session() { return *sessions.back(); }

    ManualClock clock;
    FakeHUD hud;
    std::shared_ptr<FakeMicrophoneAccess> microphone = std::make_shared<FakeMicrophoneAccess>();
    std::vector<std::shared_ptr<FakeRecordingSession>> sessions;
    // Null lets the next session start normally.
    std::exception_ptr nextStartFailure;
    QString finalizedPath;
    /// Who is signed in, as the view model asks; by default the stand-in's profile.
    std::function<QCoro::Task<RecordingAccount>()> signedInAccount;
};

/// `account`, after an event-loop turn; the session's error while signed out (none).
QCoro::Task<RecordingAccount> answerAccount(std::optional<RecordingAccount> account)
{
    // The parameter is taken by value, so it lives in the coroutine's frame and is still valid
    // after this suspension, when the caller's temporary may be gone.
    co_await QCoro::sleepFor(0ms);
    if (!account)
        throw AuthError(AuthError::Kind::MissingRefreshToken);
    co_return *account;
}

/// The user's answer to the account question, after an event-loop turn.
QCoro::Task<bool> answerQuestion(bool send)
{
    co_await QCoro::sleepFor(0ms);
    co_return send;
}


// The four values are compared as one, so a row of the state table also fails when, for example,
// the state is right but the busy flag or the status text is stale.
struct Snapshot {
    State state;
    bool isRecording;
    bool isBusy;
    QString status;
    bool operator==(const Snapshot &) const = default;
};

Snapshot snapshot(const RecordingViewModel &model)
{
    return {model.hudState(), model.isRecording(), model.isBusy(), model.statusMessage()};
}

// GoogleTest finds this by argument-dependent lookup and prints a failed comparison as state
// number/recording/busy and the status text, instead of raw bytes.
void PrintTo(const Snapshot &s, std::ostream *os)
{
    *os << int(s.state) << "/" << s.isRecording << "/" << s.isBusy << " " << s.status.toStdString();
}

// One exception object serves several tests; an `exception_ptr` can be rethrown any number of
// times.
const std::exception_ptr segmentFailure =
    std::make_exception_ptr(SegmentedRecordingError(SegmentedRecordingError::segmentFinalizationFailed));

// Each row brings a fresh model into the `from` state, prepares a failure if it needs one, fires
// one event, and compares what the model showed during the event and after it.
TEST_F(RecordingViewModelTest, StateTableHoldsRowByRow)
{
    enum From { Idle, Recording, Paused, Failed };
    enum Event { Start, Pause, Resume, Close, Cancel };
    struct Row {
        const char *name;
        From from;
        Event event;
        // Runs after the `from` state is reached and before the event, so a failure set here hits
        // the event and not the way to it.
        std::function<void(RecordingViewModelTest &)> arrange;
        // Empty where the row makes no claim about the time in between.
        std::optional<Snapshot> during;
        Snapshot after;
        bool errorShown;
        bool questionShown;
    };
    const QString recording = QStringLiteral("Recording...");
    const QString askText = QStringLiteral("Recording paused. Continue or cancel.");
    const QString canceled = QStringLiteral("Recording canceled.");
    const auto none = [](RecordingViewModelTest &) {};
    const std::vector<Row> rows = {
        {"start", Idle, Start, none, Snapshot{State::Idle, false, true, QStringLiteral("Preparing capture...")},
         {State::Recording, true, false, recording}, false, false},
        {"start fails", Idle, Start,
         [](RecordingViewModelTest &t) {
             t.nextStartFailure = std::make_exception_ptr(RecordingError(RecordingError::systemAudioUnavailable));
         },
         std::nullopt, {State::Idle, false, false, QStringLiteral("Unable to start recording.")}, true, false},
        {"pause", Recording, Pause, none, Snapshot{State::Paused, false, true, QStringLiteral("Finalizing recording...")},
         {State::Paused, false, false, QStringLiteral("Paused. Resume or send.")}, false, false},
        {"pause fails while the recorder runs", Recording, Pause,
         [](RecordingViewModelTest &t) { t.session().pauseFailure = segmentFailure; }, std::nullopt,
         {State::Recording, true, false, QStringLiteral("Unable to pause recording.")}, true, false},
        {"pause fails after the recorder stopped", Recording, Pause,
         [](RecordingViewModelTest &t) {
             // This row and the one before it fail with the same error and differ in the recorder.
             // While it still runs the model goes back to Recording; once it has stopped the model
             // must stay in Paused, since nothing is being captured.
             t.session().pauseFailure = segmentFailure;
             t.session().keepsRecorderOnPauseFailure = false;
         },
         std::nullopt, {State::Paused, false, false, QStringLiteral("Unable to pause recording.")}, true, false},
        {"resume", Paused, Resume, none, Snapshot{State::Paused, false, true, QStringLiteral("Resuming...")},
         {State::Recording, true, false, recording}, false, false},
        {"resume fails", Paused, Resume,
         [](RecordingViewModelTest &t) {
             // A resume starts the existing session again, so the failure has to be set on that
             // session; `nextStartFailure` would only reach a new one.
             t.session().startFailure = std::make_exception_ptr(RecordingError(RecordingError::microphoneDenied));
         },
         std::nullopt, {State::Paused, false, false, QStringLiteral("Unable to resume recording.")}, true, false},
        {"close while recording", Recording, Close, none, std::nullopt, {State::Paused, false, false, askText}, false,
         true},
        {"close while paused", Paused, Close, none, std::nullopt, {State::Paused, false, false, askText}, false, true},
        {"close after a failed send", Failed, Close, none, std::nullopt, {State::Failed, false, false, askText}, true,
         true},
        {"close while idle", Idle, Close, none, std::nullopt,
         {State::Idle, false, false, QStringLiteral("Ready to record")}, false, false},
        {"cancel while idle", Idle, Cancel, none, std::nullopt, {State::Idle, false, false, canceled}, false, false},
        {"cancel while recording", Recording, Cancel, none, std::nullopt, {State::Idle, false, false, canceled}, false,
         false},
        {"cancel after a failed send", Failed, Cancel, none, std::nullopt, {State::Idle, false, false, canceled}, false,
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what the "start fails" row left behind, which would otherwise break the way into
        // the following rows.
        nextStartFailure = nullptr;
        const auto model = makeViewModel(false);
        // The steps build on each other: Paused is start and pause, and Failed is start, pause and
        // a send that cannot succeed.
        if (row.from != Idle)
            await(model->start());
        if (row.from == Paused || row.from == Failed)
            await(model->pause());
        if (row.from == Failed)
            await(model->send()); // signed out: the send fails
        // Stops here if the way to the `from` state went wrong, because the event's result would
        // then say nothing about the row.
        ASSERT_EQ(model->hudState(), row.from == Idle ? State::Idle
                                     : row.from == Recording ? State::Recording
                                     : row.from == Paused    ? State::Paused
                                                             : State::Failed);
        row.arrange(*this);
        std::optional<Snapshot> during;
        // The fake session reports each call it gets, and that moment lies inside the event. For a
        // pause, the snapshot taken there is Paused, busy, "Finalizing recording...".
        if (!sessions.empty() && row.event != Start)
            session().onCall = [&](const char *) { during = snapshot(*model); };
        // A start has no session to hook into beforehand, so the busy signal serves instead. The
        // check for busy keeps the signal at the end of the start from overwriting the snapshot.
        if (row.event == Start)
            QObject::connect(model.get(), &RecordingViewModel::isBusyChanged, model.get(), [&] {
                if (model->isBusy())
                    during = snapshot(*model);
            });

        switch (row.event) {
        case Start: await(model->start()); break;
        case Pause: await(model->pause()); break;
        case Resume: await(model->resume()); break;
        case Close: await(model->requestClose()); break;
        case Cancel: await(model->cancel()); break;
        }

        if (row.during) {
            // Both sides are optionals: if the session was never called, `during` is still empty
            // and the comparison fails.
            EXPECT_EQ(during, row.during);
        }
        EXPECT_EQ(snapshot(*model), row.after);
        // After a failed send the error stays visible next to the close question, which is why
        // that row expects both.
        EXPECT_EQ(model->hasError(), row.errorShown) << model->errorMessage().toStdString();
        EXPECT_EQ(model->isCloseConfirmationVisible(), row.questionShown);
        // Wrapping one side in `std::string` compares the characters; two `const char *` would
        // compare addresses.
        if (row.event == Cancel || row.name == std::string("close while idle")) {
            EXPECT_FALSE(model->isHUDPresented());
        }
        // "Cancel while idle" never made a session, so there is nothing to count for it.
        if (row.event == Cancel && !sessions.empty()) {
            EXPECT_EQ(session().discards, 1);
        }
        // The rows that begin in Idle tell by the empty list that they have no session. Without
        // this they would hook into, and count on, the session of the row before.
        sessions.clear();
    }
}

// Pause and resume on an idle model must return without touching the status or making a session.
TEST_F(RecordingViewModelTest, WrongStateOrNoSessionChangesNothing)
{
    const auto model = makeViewModel(false);
    const Snapshot before = snapshot(*model);
    await(model->pause());
    await(model->resume());
    EXPECT_EQ(snapshot(*model), before);
    EXPECT_TRUE(sessions.empty());

    // While busy the primary action only presents the HUD.
    await(model->start());
    // The fake calls this from inside the session's pause, when the model is busy, which is the
    // only way to place the action exactly in that gap.
    session().onCall = [&](const char *) { model->performPrimaryAction(); };
    const int presented = hud.presents;
    await(model->pause());
    EXPECT_EQ(hud.presents, presented + 3); // the pause presents before and after its wait, the busy action once
    // The primary action would pause if the model were not busy; the count shows that it did not
    // pause a second time.
    EXPECT_EQ(session().pauses, 1);
}

// The permission is settled before a session is made, so a denial leaves `sessions` empty and the
// model in Idle, with the HUD up to show the error.
TEST_F(RecordingViewModelTest, DeniedMicrophoneEndsTheStartBeforeAnySession)
{
    microphone->authorization = MicrophoneAuthorization::Denied;
    const auto model = makeViewModel(false);
    await(model->start());
    EXPECT_TRUE(sessions.empty());
    EXPECT_EQ(model->hudState(), State::Idle);
    EXPECT_EQ(model->errorMessage(), RecordingError(RecordingError::microphoneDenied).text());
    EXPECT_TRUE(model->isHUDPresented()) << "a start that fails says why where the user looks";

    // Undecided asks once; a refusal is a denial too.
    microphone->authorization = MicrophoneAuthorization::NotDetermined;
    microphone->granted = false;
    await(model->start());
    // The earlier start with a plain denial did not ask, so this one request belongs to the
    // undecided case.
    EXPECT_EQ(microphone->requests, 1);
    EXPECT_TRUE(sessions.empty());
    // With the permission granted the same model starts normally: an earlier refusal leaves
    // nothing behind that blocks it.
    microphone->granted = true;
    await(model->start());
    EXPECT_EQ(model->hudState(), State::Recording);
}

// Only time between a start or resume and the next pause counts. The manual clock stands still
// while the calls are awaited, so the sums are exact and can be compared without a tolerance for
// delays.
TEST_F(RecordingViewModelTest, ElapsedTimeAddsTheTakes)
{
    const auto model = makeViewModel(false);
    await(model->start());
    clock.advance(10s);
    await(model->pause());
    await(model->resume());
    clock.advance(10s);
    await(model->pause());
    EXPECT_DOUBLE_EQ(model->elapsed(), 20.0);
    EXPECT_EQ(model->toolbarElapsedText(), QStringLiteral("00:20"));
    clock.advance(30s); // paused time does not count
    await(model->resume());
    // 3705.9 s on top of the 20 s of the first two takes make 3725.9 s. That is 62 full minutes
    // (3720 s) and 5.9 s, shown as 62:05.
    clock.advance(3705900ms);
    await(model->pause());
    EXPECT_DOUBLE_EQ(model->elapsed(), 3725.9);
    EXPECT_EQ(model->toolbarElapsedText(), QStringLiteral("62:05"));

    // A failed pause that goes back to recording restores the time exactly.
    await(model->resume());
    clock.advance(4s);
    session().pauseFailure = segmentFailure;
    await(model->pause());
    EXPECT_EQ(model->hudState(), State::Recording);
    // The 4 s before the failed pause and this second after it belong to one take: 3725.9 + 4 + 1
    // = 3730.9. Counting the 4 s twice, or dropping them, would show here.
    clock.advance(1s);
    session().pauseFailure = nullptr;
    await(model->pause());
    EXPECT_DOUBLE_EQ(model->elapsed(), 3730.9);
}

// Seconds are cut off, not rounded (59.99 stays 00:59), negative time reads as zero, and minutes
// run past 59 without turning into hours, so 6000 s is 100:00.
TEST_F(RecordingViewModelTest, ElapsedText)
{
    const struct {
        double seconds;
        const char *text;
    } cases[] = {{0, "00:00"}, {59.99, "00:59"}, {60, "01:00"}, {3725.9, "62:05"}, {-3, "00:00"}, {6000, "100:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(RecordingViewModel::elapsedText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST_F(RecordingViewModelTest, InputLevelIsClamped)
{
    const auto model = makeViewModel(false);
    await(model->start());
    // Values outside 0 to 1 go to the nearer end. The samples are exact in binary, so the step
    // from float to double adds no error to the comparison.
    for (const auto &[level, stored] : {std::pair{-0.5f, 0.0}, std::pair{0.25f, 0.25}, std::pair{3.0f, 1.0}}) {
        // Calls the handler the model gave to the session, as a capture would for each new level.
        session().levelHandler(level);
        EXPECT_DOUBLE_EQ(model->latestInputLevel(), stored);
    }
}

/// Calendar prompts against the stand-in's event lookup.
TEST_F(RecordingViewModelTest, CalendarPromptStartsOnlyForACurrentEvent)
{
    // Read once for the whole table. The clock does not move during the cases, so the limit
    // between 600 s and 601 s can be tested to the second.
    const double now = clock.nowSeconds();
    const auto event = [](std::optional<double> start, std::optional<double> end, bool allDay) {
        nlohmann::json json{{"id", "e"},           {"title", "Sync"},        {"all_day", allDay},
                            {"eligible_for_reminder", true}, {"participants", nlohmann::json::array()}};
        // A missing time leaves its key out of the JSON altogether; it is not sent as null.
        if (start)
            json["start_at"] = *start;
        if (end)
            json["end_at"] = *end;
        return json;
    };
    // An event counts as current from its start until 600 s later, with the limit itself included.
    // One that has not begun, has no end or lasts all day is refused, even though its other values
    // would pass.
    const struct {
        const char *name;
        nlohmann::json event;
        bool starts;
    } cases[] = {
        {"started 600 s ago", event(now - 600, now + 900, false), true},
        {"started 601 s ago", event(now - 601, now + 900, false), false},
        {"starts in 30 s", event(now + 30, now + 900, false), false},
        {"no end", event(now - 10, std::nullopt, false), false},
        {"all day", event(now - 10, now + 900, true), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own answer under the same path, so the route is taken away again at
        // the end of the case.
        const auto route = server.on("GET", "/v1/calendar/events/{id}", Reply::json(200, {{"event", c.event}}));
        const auto model = makeViewModel(true);
        await(model->startForCalendarEvent(QStringLiteral("e"), true));
        if (c.starts) {
            // The awaited call may return before the recording runs, so the start is waited for
            // separately. The message shows the request count to tell a lookup that was never made
            // from one that was refused.
            ASSERT_TRUE(waitUntil([&] { return model->hudState() == State::Recording && !model->isBusy(); }))
                << model->statusMessage().toStdString() << " " << model->errorMessage().toStdString() << " "
                << server.requestCount();
            EXPECT_EQ(model->calendar().payload().calendarEventId, QStringLiteral("e"));
            EXPECT_FALSE(model->hasError());
        } else {
            // A refused event should start nothing; the pause gives a start that began wrongly the
            // time to become visible.
            processEventsFor(100ms);
            EXPECT_EQ(model->hudState(), State::Idle);
            EXPECT_EQ(model->errorMessage(), QStringLiteral("Invalid server response."));
        }
        server.removeRoute(route);
    }
}

TEST_F(RecordingViewModelTest, MeetingEntryPointsFollowTheState)
{
    const auto model = makeViewModel(false);
    model->presentMeetingReady();
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Meeting starting. Ready to record."));
    EXPECT_TRUE(model->isHUDPresented());

    // Connected after the first notice, so the list holds only the texts of the start itself.
    QStringList statuses;
    QObject::connect(model.get(), &RecordingViewModel::statusMessageChanged, model.get(),
                     [&] { statuses.append(model->statusMessage()); });
    model->startForMeeting();
    ASSERT_TRUE(waitUntil([&] { return model->hudState() == State::Recording && !model->isBusy(); }));
    // The whole list is compared, which checks the order and also that no status is announced
    // twice or in between.
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Meeting starting. Starting recording..."),
                                     QStringLiteral("Preparing capture..."), QStringLiteral("Recording...")}));

    // A meeting notice while recording changes no status; the reminder's stop pauses.
    model->presentMeetingReady();
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Recording..."));
    model->stopFromCalendarReminder();
    ASSERT_TRUE(waitUntil([&] { return model->hudState() == State::Paused && !model->isBusy(); }));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Paused. Resume or send."));
    model->stopFromCalendarReminder(); // paused: nothing
    // Gives a wrongly started second pause time to reach the session before the count is read.
    processEventsFor(50ms);
    EXPECT_EQ(session().pauses, 1);
}

/// The send pipeline against the stand-in: a fake session hands out a real WAVE file, ffmpeg
/// converts it, and the upload, completion and status requests go to the stand-in.
class RecordingSendTest : public RecordingViewModelTest {
public:
    void SetUp() override
    {
        RecordingViewModelTest::SetUp();
        // The fake session returns this path from its finalization, so the rest of the send works
        // on a real file of 3.2 s.
        finalizedPath = writeWave(QStringLiteral("Quendel_take.wav"), 3.2);
        server.on("POST", "/v1/uploads/init",
                  Reply::json(200, {{"upload_type", "single"}, {"url", storeURL(QStringLiteral("object"))},
                                    {"upload_id", "u-1"}}));
        acceptPuts([](const QString &) { return QByteArray("\"etag\""); });
        server.on("POST", "/v1/uploads/{id}/complete", Reply::json(200, nlohmann::json::object()));
        // The transcription stays unfinished by default. A test that wants the end replaces this
        // route; others reset the activity once they have seen what they need.
        server.on("GET", "/v1/uploads/{id}/status", Reply::json(200, {{"processing_status", "processing"}}));
    }

    /// A recording paused after 3 s, ready to send.
    std::unique_ptr<RecordingViewModel> pausedRecording()
    {
        auto model = makeViewModel(true);
        await(model->start());
        clock.advance(3s);
        await(model->pause());
        return model;
    }

    // Counts on the transcoder writing into the test folder, as `makeViewModel` sets it up. The
    // list shows whether a conversion was kept or removed.
    QStringList convertedFiles() const
    {
        return QDir(folder.path()).entryList({QStringLiteral("*.ogg")}, QDir::Files);
    }
};

TEST_F(RecordingSendTest, SendConvertsUploadsAndFollowsTheTranscription)
{
    // Taken before the recording starts. The clock does not move until `pausedRecording` advances
    // it by 3 s, so start and end can be compared exactly.
    const qint64 startedAt = clock.now().toSecsSinceEpoch();
    const auto model = pausedRecording();
    await(model->send());

    EXPECT_EQ(model->hudState(), State::Done);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Audio uploaded. Transcription in progress."));
    EXPECT_FALSE(model->hasError());
    EXPECT_FALSE(model->isBusy());
    EXPECT_EQ(session().finalizes, 1);
    // A send that succeeds lets go of its session through one discard; a failed one must not, as
    // the retry test checks.
    EXPECT_EQ(session().discards, 1);
    // `value(0)` gives a default request when none arrived, where `first()` on an empty list would
    // be undefined.
    const nlohmann::json init = server.requests("POST", "/v1/uploads/init").value(0).jsonBody();
    EXPECT_EQ(init.value("content_type", ""), "audio/ogg");
    // The 3.2 s of the file are announced as 3 whole seconds. The defaults used in these lookups,
    // such as -1, can never equal the expected value, so a missing field fails.
    EXPECT_EQ(init.value("duration", -1), 3);
    EXPECT_EQ(init.value("recorded_start_at", qint64(0)), startedAt);
    EXPECT_EQ(init.value("recorded_end_at", qint64(0)), startedAt + 3);
    // An Ogg stream begins with the bytes "OggS", so this tells the converted file from the WAVE
    // file, which begins with "RIFF".
    EXPECT_TRUE(server.requests("PUT", "/store/{name}").value(0).body.startsWith("OggS"));

    // The transcription is followed; the local files stay until its transcript is ready.
    ASSERT_TRUE(waitUntil([&] {
        const auto &items = model->transcriptionActivity().items();
        return items.size() == 1 && items.first().message == QStringLiteral("Transcribing audio…");
    }));
    EXPECT_EQ(model->transcriptionActivity().items().first().title, QStringLiteral("Quendel_take.wav"));
    EXPECT_EQ(convertedFiles().size(), 1);
    // Takes the place of the "processing" answer. The next status request waits on the manual
    // clock, so nothing changes until the clock is moved.
    server.on("GET", "/v1/uploads/{id}/status", Reply::json(200, {{"processing_status", "completed"}}));
    clock.advance(3s);
    // Once the transcript is ready the conversion goes first in this check, then the recording
    // itself, and the model forgets its output path.
    ASSERT_TRUE(waitUntil([&] { return convertedFiles().isEmpty(); }));
    EXPECT_FALSE(QFileInfo::exists(finalizedPath));
    EXPECT_TRUE(model->outputPath().isEmpty());

    // Six seconds after the send the HUD goes away by itself.
    EXPECT_TRUE(model->isHUDPresented());
    // The 3 s advanced above and these 3 s add up to the six; the send itself took no time on the
    // manual clock.
    clock.advance(3s);
    // Advancing the clock only makes the wait due; the event loop has to run for the model to act
    // on it.
    processEventsFor(50ms);
    EXPECT_FALSE(model->isHUDPresented());
}

// An upload that gives no upload id is followed by nothing that would remove its converted copy
// once the transcript is ready: the copy goes at once.
TEST_F(RecordingSendTest, AnUploadNobodyFollowsLeavesNoConvertedCopy)
{
    // Replaces the route from `SetUp` with the same answer minus the `upload_id`. The upload can
    // still succeed, but there is no id to ask a status for.
    server.on("POST", "/v1/uploads/init",
              Reply::json(200, {{"upload_type", "single"}, {"url", storeURL(QStringLiteral("object"))}}));
    const auto model = pausedRecording();
    await(model->send());
    EXPECT_EQ(model->hudState(), State::Done) << model->errorMessage().toStdString();
    // Without an item here no later "completed" can trigger the clean-up, so the copy must be gone
    // when the send returns.
    EXPECT_TRUE(model->transcriptionActivity().items().isEmpty());
    EXPECT_TRUE(convertedFiles().isEmpty());
}

TEST_F(RecordingSendTest, RetryAfterAFailedUploadDoesNotFinalizeAgain)
{
    // Used up by the first send; the retry gets the lasting answer from `SetUp`.
    server.once("POST", "/v1/uploads/init", Reply::json(500, {{"error", "busy"}}));
    const auto model = pausedRecording();
    await(model->send());

    EXPECT_EQ(model->hudState(), State::Failed);
    // The state, the status and the error together tell the user that the take is still there and
    // can be sent again.
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Upload failed. Retry send."));
    EXPECT_TRUE(model->hasError());
    EXPECT_TRUE(convertedFiles().isEmpty()); // the failed attempt's conversion is gone
    EXPECT_TRUE(QFileInfo::exists(finalizedPath)); // the recording is not
    EXPECT_EQ(session().discards, 0);

    model->sendFromHUD();
    ASSERT_TRUE(waitUntil([&] { return model->hudState() == State::Done && !model->isBusy(); }));
    // The retry converts the file kept from the first attempt again, since that attempt's
    // conversion was removed, but it must not merge the segments a second time.
    EXPECT_EQ(session().finalizes, 1);
    EXPECT_EQ(server.requests("PUT", "/store/{name}").size(), 1);
    model->transcriptionActivity().reset();
}

TEST_F(RecordingSendTest, FailedPauseAfterTheRecorderStoppedKeepsEarlierSegmentsSendable)
{
    // Begins with a finished take of 3 s, so there is something worth sending when the second take
    // fails.
    const auto model = pausedRecording();
    await(model->resume());
    clock.advance(2s);
    session().pauseFailure = segmentFailure;
    session().keepsRecorderOnPauseFailure = false;
    await(model->pause());

    EXPECT_EQ(model->hudState(), State::Paused);
    EXPECT_FALSE(model->isRecording());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Unable to pause recording."));
    EXPECT_EQ(model->errorMessage(), SegmentedRecordingError(SegmentedRecordingError::segmentFinalizationFailed).text());
    // Nothing records any more, so the time does not run on.
    clock.advance(10s);
    processEventsFor(300ms);
    // 3 s of the first take and 2 s of the second. The failed pause still closes the second take's
    // time, and the 10 s after it are not added.
    EXPECT_DOUBLE_EQ(model->elapsed(), 5.0);

    // The failed pause must not block the send: the session can still be finalized with what it
    // had before.
    model->sendFromHUD();
    ASSERT_TRUE(waitUntil([&] { return model->hudState() == State::Done && !model->isBusy(); }));
    EXPECT_EQ(session().finalizes, 1);
    model->transcriptionActivity().reset();
}

// The check for a client comes before the finalization, so a send that has no chance leaves the
// session's segments as they are.
TEST_F(RecordingSendTest, SendWithoutSignInFailsWithoutFinalizing)
{
    const auto model = makeViewModel(false);
    await(model->start());
    await(model->pause());
    await(model->send());
    EXPECT_EQ(model->hudState(), State::Failed);
    // This is the answer to a missing client. A model that has a client but whose account lookup
    // fails gives another sentence, checked in the account test.
    EXPECT_EQ(model->errorMessage(), QStringLiteral("You must be signed in to send recordings."));
    EXPECT_EQ(session().finalizes, 0);
}

TEST_F(RecordingViewModelTest, ProgressTexts)
{
    const auto model = makeViewModel(false);
    // Sets just the two values the text depends on; a fraction is preferred, then the seconds,
    // then the bare text.
    const auto conversion = [](std::optional<double> fraction, std::optional<double> seconds) {
        return AudioConversionProgressUpdate{QUuid(), fraction, seconds, std::nullopt};
    };
    // Numbers are rounded to the nearest whole: 0.125 is 12.5 % and shows as 13 %, 7.5 s shows as
    // 8 s. A fraction that is not a number counts as none.
    const struct {
        AudioConversionProgressUpdate update;
        const char *text;
    } conversions[] = {
        {conversion(0.125, 3.0), "Converting to Ogg Opus... 13%"},
        {conversion(std::nullopt, 7.5), "Converting to Ogg Opus... 8s"},
        {conversion(std::nullopt, std::nullopt), "Converting to Ogg Opus..."},
        {conversion(std::nan(""), std::nullopt), "Converting to Ogg Opus..."},
    };
    for (const auto &c : conversions) {
        model->conversionStatusText(c.update);
        EXPECT_EQ(model->statusMessage(), QString::fromUtf8(c.text));
        // A conversion is not an upload, so the upload progress must stay empty during it.
        EXPECT_EQ(model->uploadProgress(), std::nullopt);
    }

    // A fraction before any part is ignored.
    model->uploadPercentStatusText(0.3);
    EXPECT_EQ(model->uploadProgress(), std::nullopt);
    // Announcing a part opens the upload phase and sets the progress to 0, after which fractions
    // are accepted.
    model->uploadPartStatusText(1, 3);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Uploading part 1 of 3..."));
    EXPECT_EQ(model->uploadProgress(), 0.0);
    // The rows run in order on one model, and the order matters: after 0.5 a report of 0.4 changes
    // the text to 40 % but leaves the stored progress at 0.5. The text cuts off and stops at 99 %,
    // so 0.999 and 1.0 both show 99 %.
    const struct {
        double fraction;
        double stored;
        const char *text;
    } fractions[] = {
        {0.5, 0.5, "Uploading audio… 50%"},
        {0.4, 0.5, "Uploading audio… 40%"},
        {0.999, 0.999, "Uploading audio… 99%"},
        {1.0, 1.0, "Uploading audio… 99%"},
    };
    for (const auto &f : fractions) {
        model->uploadPercentStatusText(f.fraction);
        EXPECT_EQ(model->uploadProgress(), f.stored) << f.fraction;
        EXPECT_EQ(model->statusMessage(), QString::fromUtf8(f.text));
    }
    // Ends the phase in which fractions are accepted, and clears the progress because the
    // remaining step has no measurable share.
    model->confirmingUploadStatusText();
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Finishing upload…"));
    EXPECT_EQ(model->uploadProgress(), std::nullopt);
    model->uploadPercentStatusText(0.7); // late report after the confirming step
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Finishing upload…"));
}

TEST_F(RecordingSendTest, ClosingTheHUDWhileUploadingHidesItAndTheSendGoesOn)
{
    const auto model = pausedRecording();
    // The finalization is part of the send, so the close arrives while the model is busy with it.
    // There it may hide the panel but must neither ask nor stop anything.
    session().onCall = [&](const char *call) {
        if (std::string_view(call) == "finalize")
            model->closeHUD();
    };
    // Read just before the send, so that the difference covers nothing but the send and the close
    // within it.
    const int dismissals = hud.dismissals;
    await(model->send());
    EXPECT_EQ(model->hudState(), State::Done);
    // Exactly one: the clock is not advanced, so the delayed hiding after a finished send cannot
    // add another.
    EXPECT_EQ(hud.dismissals, dismissals + 1);
    EXPECT_FALSE(model->isHUDPresented());
    model->transcriptionActivity().reset();
}

TEST_F(RecordingViewModelTest, CloseWhileRecordingAsksAndContinueResumes)
{
    const auto model = makeViewModel(false);
    await(model->start());
    // Closing does not end a recording. It pauses first and then asks, so nothing is captured
    // while the question is open.
    model->closeHUD();
    ASSERT_TRUE(waitUntil([&] { return model->isCloseConfirmationVisible() && !model->isBusy(); }));
    EXPECT_EQ(model->hudState(), State::Paused);
    model->continueAfterCloseConfirmation();
    ASSERT_TRUE(waitUntil([&] { return model->hudState() == State::Recording && !model->isBusy(); }));
    EXPECT_FALSE(model->isCloseConfirmationVisible());
    // One start for the recording and one for the resume, both on the same session: the take goes
    // on and is not begun anew.
    EXPECT_EQ(session().starts, 2);
}

// Walks one recording from nothing through recording, paused and failed to discarded. It counts as
// unsent from its start until it is thrown away, whatever happens to the send in between.
TEST_F(RecordingViewModelTest, UnsentRecordingIsKnownInEveryState)
{
    const auto model = makeViewModel(false);
    EXPECT_FALSE(model->hasUnsentRecording());
    await(model->start());
    EXPECT_TRUE(model->hasUnsentRecording()) << "recording";
    await(model->pause());
    EXPECT_TRUE(model->hasUnsentRecording()) << "paused";
    await(model->send());
    ASSERT_EQ(model->hudState(), State::Failed);
    EXPECT_TRUE(model->hasUnsentRecording()) << "after a failed send";
    await(model->cancel());
    EXPECT_FALSE(model->hasUnsentRecording()) << "discarded";
}

TEST_F(RecordingViewModelTest, ARecoveredRecordingTakesTheSendPathAndItsFileGoesOnDiscard)
{
    const QString path = writeWave(QStringLiteral("Quendel_recovered.wav"), 1.0);
    const auto model = makeViewModel(false);
    // The call returns while the send is still running, and the answer says only whether the
    // recording was accepted.
    ASSERT_TRUE(model->sendRecoveredRecording(std::make_shared<RecoveredRecordingSession>(path)));
    EXPECT_FALSE(model->sendRecoveredRecording(std::make_shared<RecoveredRecordingSession>(path))) << "one at a time";
    ASSERT_TRUE(waitUntil([&] { return !model->isBusy(); }));
    // Signed out, the send fails and keeps the recording for a retry.
    EXPECT_EQ(model->hudState(), State::Failed);
    // Also shows that the refused second session, destroyed right after its call, left the file
    // both of them name in place.
    EXPECT_TRUE(QFile::exists(path));
    // Cancelling discards the session the model took over, and for a recovered recording that
    // deletes its file. This is the point where the user gives the recording up.
    await(model->cancel());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(model->hudState(), State::Idle);
}

// A take goes to the account that recorded it. Another account signed in is asked about first,
// and the take is put aside when the user keeps it (the HUD closes, the take's files stay for the
// next start); signed out, the send says in a sentence that it waits for a sign-in. A take of an
// earlier version, with no account, is sent as before.
TEST_F(RecordingSendTest, ATakeGoesToItsOwnAccountUnlessTheUserSaysSo)
{
    const RecordingAccount a{QStringLiteral("user-a"), QStringLiteral("a@example.invalid")};
    const RecordingAccount b{QStringLiteral("user-b"), QStringLiteral("b@example.invalid")};
    // A row pairs the account stamped on the take with the one signed in at the send, and says
    // what the user answers and where the model must end.
    struct Case {
        const char *name;
        std::optional<RecordingAccount> recordedAs;
        std::optional<RecordingAccount> signedInAs; // none: signed out
        std::optional<bool> answer;                 // none: no question
        State state;
        QString error;
    };
    const Case cases[] = {
        {"same account", a, a, std::nullopt, State::Done, {}},
        {"another account, sent there", a, b, true, State::Done, {}},
        {"another account, kept", a, b, false, State::Idle, {}},
        {"signed out", a, std::nullopt, std::nullopt, State::Failed,
         QStringLiteral("Sign in to send this recording. It is kept until then.")},
        {"an earlier version's take", std::nullopt, b, std::nullopt, State::Done, {}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // The same name is written anew for each case, so a case does not depend on what the one
        // before did to its file.
        finalizedPath = writeWave(QStringLiteral("Quendel_take.wav"), 1.0);
        // Requests are counted per case; those of the earlier cases must not add up.
        server.clearRequests();
        // Set before the model is built, since the model gets its copy there. The account is
        // copied into the lambda, which then needs nothing of the row.
        signedInAccount = [account = row.signedInAs] { return answerAccount(account); };
        const auto model = pausedRecording();
        EXPECT_EQ(session().account, row.signedInAs) << "the take was not given its account at its start";
        // The start has just stamped the signed-in account on the take. Replacing it creates the
        // mismatch: in "another account, sent there" the take was stamped with b and now belongs
        // to a.
        session().account = row.recordedAs;
        std::optional<std::pair<RecordingAccount, RecordingAccount>> asked;
        if (row.answer) {
            // Records whom the model asked about before answering, so the test can check that the
            // two accounts arrive in the right order: the owner of the take first, then the one
            // signed in.
            model->setAccountQuestion([&asked, send = *row.answer](RecordingAccount recordedAs, RecordingAccount signedInAs) {
                asked = std::pair(recordedAs, signedInAs);
                return answerQuestion(send);
            });
        }
        const int dismissals = hud.dismissals;
        await(model->send());

        EXPECT_EQ(asked.has_value(), row.answer.has_value());
        if (asked) {
            EXPECT_EQ(asked->first, a);
            EXPECT_EQ(asked->second, b);
        }
        // Signed out here means that the account lookup throws although there is a client. The
        // model turns that into a sentence of its own instead of showing the session's error.
        EXPECT_EQ(model->errorMessage(), row.error);
        EXPECT_EQ(model->hudState(), row.state);
        const bool sent = row.state == State::Done;
        // A take that is kept or waits for a sign-in must not even open an upload, so the account
        // is settled before the first request.
        EXPECT_EQ(server.requests("POST", "/v1/uploads/init").size(), sent ? 1 : 0);
        // Discarding is tied to a successful send. The kept and the signed-out take both leave the
        // count at 0.
        EXPECT_EQ(session().discards, sent ? 1 : 0) << "a kept take was thrown away";
        // The answer "no" ends in Idle, not in Failed, so the model is ready for something new
        // while the file is still on disk.
        if (row.state == State::Idle) {
            // Put aside: nothing left to retry, and the panel free for the next take.
            EXPECT_GT(hud.dismissals, dismissals);
            EXPECT_FALSE(model->isHUDPresented());
            EXPECT_TRUE(model->canTakeRecoveredRecording());
            EXPECT_TRUE(QFile::exists(finalizedPath));
        }
    }
}

} // namespace
