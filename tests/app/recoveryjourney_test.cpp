// What a take leaves in the recordings folder, through the whole application against the demo
// stand-in and the test sound server: a send cut short by a quit or a kill leaves nothing once the
// take is recovered and sent, a take sent after a restart carries its own times, a take kept for
// the account that made it waits for the next start, and what someone else put in the folder is
// left alone.

#include "recordingjourney.h"

#include "core/applog.h"
#include "standin/gate.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quendel;
using namespace quendel::test;

namespace {

/// Everything the recordings folder holds, hidden entries included.
QStringList folderEntries()
{
    return QDir(recordingsFolderPath())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList convertedCopies()
{
    return folderEntries().filter(QStringLiteral("_opus_"));
}

QString inFolder(const QString &name)
{
    return QDir(recordingsFolderPath()).filePath(name);
}

/// The next line `process` says, trimmed; empty when none comes within `timeout`.
QByteArray nextLine(QProcess &process, std::chrono::milliseconds timeout)
{
    if (!waitUntil([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, timeout))
        return {};
    return process.readLine().trimmed();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

/// What the application's log holds so far.
QByteArray loggedSoFar()
{
    flushLogFile();
    return readFile(logFilePath());
}

class RecoveryJourneyTest : public RecordingJourneyTest {
protected:
    void SetUp() override
    {
        RecordingJourneyTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(recordingsFolderPath()));
    }

    /// Waits for the transcript of the last send to be ready, as the activity reports it.
    void expectTranscriptReady()
    {
        EXPECT_TRUE(waitUntil([&] {
            const auto &items = model().transcriptionActivity().items();
            return !items.isEmpty() && items.last().isReady;
        }, 90s));
        processEventsFor(300ms);
    }

    /// Waits until the start-up look at the recordings folder has offered a take or found none.
    void awaitRecovery()
    {
        RecordingRecoveryOffer *recovery = app->recoveryOffer();
        ASSERT_TRUE(recovery);
        ASSERT_TRUE(waitUntil([&] {
            return !model().holdsOtherPrompts() || (recovery->offer() && recovery->offer()->isVisible());
        }, 60s));
    }

    /// Quits as the user does, with Ctrl+Q in the main window and "Quit" in the question that
    /// comes, in the application's own event loop, which a quit request needs; returns once the
    /// application has quit.
    void quitFromKeyboard()
    {
        RecordingQuitGuard *guard = app->quitGuard();
        bool answered = false;
        QTimer answer;
        answer.setInterval(100);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QMessageBox *question = guard->question();
            if (answered || !question || !question->isVisible())
                return;
            answered = true;
            EXPECT_EQ(question->text(), QStringLiteral("Quit with a recording not yet sent?"));
            saveScreen(QStringLiteral("quit-question-while-uploading"));
            clickInWindow(question->findChild<QAbstractButton *>(QStringLiteral("leave")));
        });
        QTimer press;
        press.setSingleShot(true);
        QObject::connect(&press, &QTimer::timeout, [&] {
            QTest::keyClick(app->mainWindow(), Qt::Key_Q, Qt::ControlModifier);
            answer.start();
        });
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        press.start(0);
        giveUp.start(60s);
        EXPECT_EQ(QCoreApplication::exec(), 0) << "the application did not quit";
        EXPECT_TRUE(answered) << "no question before quitting";
    }

    /// Plays `seconds` of tone as system audio.
    static void playTone(double seconds)
    {
        const QString path = processTempPath(QStringLiteral("quendel-recovery-tone.wav"));
        writeTone(path, TrackAudioFormat{48000.0, 2, TrackAudioFormat::Sample::Float32}, seconds, 440.0, 0.3);
        ASSERT_TRUE(playInto(QStringLiteral("speakers"), path));
        QFile::remove(path);
    }
};

// The recordings folder on a small disk that fills during a take: within a second the HUD shows
// the take paused and says the disk is full and what to do, a resume is refused while it stays
// full, and once room is made a resume records a new segment and Send sends both, the first whole
// as it was written, under the take's own name. Nothing of the take stays. (A small disk of the
// test's own: it needs the right to mount.)
TEST_F(RecoveryJourneyTest, AFullDiskStopsTheTakeAndWhatWasWrittenIsSentWhole)
{
    const QString folder = recordingsFolderPath();
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=16m"), QStringLiteral("tmpfs"), folder});
    if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
        GTEST_SKIP() << "no small disk to fill: " << mount.readAllStandardError().toStdString();
    const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), folder}); });
    const QString filler = inFolder(QStringLiteral("filler"));

    startApplication();
    const std::map<QString, TakeRecord> none = takeRecords();
    recordFromToolbar();
    playTone(2.0);
    {
        QFile file(filler);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, '\0');
        while (file.write(block) == block.size() && file.flush()) {
        }
    }
    QElapsedTimer sinceFull;
    sinceFull.start();
    ASSERT_TRUE(waitUntil([&] { return model().hudState() == State::Paused && !model().isBusy(); }, 10s));
    EXPECT_LT(sinceFull.elapsed(), 1000 * sanitizerSlowdown()) << "the HUD showed recording while nothing was written";
    EXPECT_FALSE(model().isRecording());
    EXPECT_EQ(hud()->visibleErrorText(),
              QStringLiteral("The disk is full: recording stopped, and what was recorded is kept. Free some space, then "
                             "resume or send."));
    saveScreen(QStringLiteral("hud-disk-full"));
    const QStringList tracks = QDir(folder).entryList({QStringLiteral("*_system.caf")}, QDir::Files);
    ASSERT_EQ(tracks.size(), 1);
    const double written = double(audioFileInfo(inFolder(tracks.first()))->frames) / 48000.0;
    EXPECT_GT(written, 1.5) << "what came before the disk filled is in the track";
    const QByteArray log = loggedSoFar();
    EXPECT_FALSE(log.contains("replaced by silence"));

    chooseFromHUDMenu(RecordingHUDMenuItem::Kind::Resume);
    ASSERT_TRUE(waitUntil([&] { return !model().isBusy(); }, 30s));
    EXPECT_EQ(model().hudState(), State::Paused);
    EXPECT_EQ(hud()->visibleErrorText(),
              QStringLiteral("The disk is full, so recording cannot start. Free some space, then try again."));

    ASSERT_TRUE(QFile::remove(filler));
    chooseFromHUDMenu(RecordingHUDMenuItem::Kind::Resume);
    ASSERT_TRUE(waitUntil([&] { return model().isRecording() && !model().isBusy(); }, 30s)) << model().errorMessage().toStdString();
    EXPECT_EQ(hud()->visibleErrorText(), QString());
    playTone(1.0);
    clickInWindow(toolbarButton());
    ASSERT_TRUE(waitUntil([&] { return model().hudState() == State::Paused && !model().isBusy(); }, 30s));
    const auto [name, take] = newTake(none);
    EXPECT_EQ(take.segments.size(), 2);
    EXPECT_EQ(QFileInfo(take.segments.first()).completeBaseName() + QStringLiteral("_system.caf"), tracks.first());
    sendFromHUD();

    const QList<QByteArray> bodies = storedBodies();
    ASSERT_EQ(bodies.size(), 1);
    const QString upload = processTempPath(QStringLiteral("quendel-disk-full-upload.ogg"));
    writeBytes(upload, bodies.first());
    const auto [codec, seconds] = probe(upload);
    QFile::remove(upload);
    EXPECT_GE(seconds, written + 0.8) << "the first segment whole, then the second";
    const nlohmann::json init = server.requests("POST", "/v1/uploads/init").last().jsonBody();
    EXPECT_EQ(init.dump().find("_system"), std::string::npos) << init.dump();
    expectTranscriptReady();
    EXPECT_EQ(folderEntries(), QStringList());
}

// Takes killed at the moments that left files behind, or dated a take by something other than its
// audio: each is offered once at the next start (one that held no audio is not offered at all),
// sent with its own end or discarded, and the recordings folder is then empty.
TEST_F(RecoveryJourneyTest, TakesKilledAtAnyMomentAreOfferedOnceWithTheirOwnEndAndLeaveNothing)
{
    const QString child = QStringLiteral(QUENDEL_RECORDING_CHILD);
    // Kills `process` the moment an entry whose name ends in `ending` appears in the recordings
    // folder (the watch is set before `begin` runs); false when none did within a minute.
    const auto killOnEntry = [](QProcess &process, const QString &ending, const std::function<void()> &begin) {
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        const auto closeWatch = qScopeGuard([&] { ::close(watch); });
        if (watch < 0 || ::inotify_add_watch(watch, QFile::encodeName(recordingsFolderPath()).constData(),
                                             IN_CREATE | IN_MOVED_TO) < 0)
            return false;
        begin();
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        alignas(inotify_event) char events[4096];
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd ready{watch, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            const ssize_t length = ::read(watch, events, sizeof events);
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                if (event->len > 0 && QString::fromLocal8Bit(event->name).contains(ending)) {
                    ::kill(pid_t(process.processId()), SIGKILL);
                    return process.waitForFinished(10000);
                }
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return false;
    };
    // Records `segments` of tone in a child, each but the last paused, and kills it; the time of the kill.
    const auto recordAndKill = [&](int segments) {
        QProcess recorder;
        recorder.start(child);
        EXPECT_TRUE(recorder.waitForStarted());
        EXPECT_EQ(nextLine(recorder, 30s), QByteArray("recording"));
        for (int segment = 1; segment <= segments; ++segment) {
            playTone(2.0);
            if (segment == segments)
                break;
            recorder.write("pause\n");
            EXPECT_EQ(nextLine(recorder, 30s), QByteArray("paused"));
            recorder.write("resume\n");
            EXPECT_EQ(nextLine(recorder, 30s), QByteArray("recording"));
        }
        const QDateTime killed = QDateTime::currentDateTime();
        ::kill(pid_t(recorder.processId()), SIGKILL);
        EXPECT_TRUE(recorder.waitForFinished(10000));
        return killed;
    };
    // Starts recovery as the application does at its start, and kills it as soon as it writes a
    // file whose name holds `writing`; a few seconds later, so that a take dated by the recovery shows.
    const auto recoverAndKill = [&](const QString &writing) {
        processEventsFor(4s);
        QProcess recovery;
        EXPECT_TRUE(killOnEntry(recovery, writing, [&] {
            recovery.start(child, {QStringLiteral("recover")});
            EXPECT_TRUE(recovery.waitForStarted());
        })) << "the recovery ended before it could be interrupted";
    };
    struct Case {
        const char *name;
        /// Leaves the take; returns when its audio ended (invalid: it holds none).
        std::function<QDateTime()> leave;
        const char *answer;
    };
    const Case cases[] = {
        {"killed during recovery's mix",
         [&] {
             const QDateTime ended = recordAndKill(1);
             recoverAndKill(QStringLiteral(".wav."));
             return ended;
         },
         "send"},
        {"killed during recovery's join",
         [&] {
             const QDateTime ended = recordAndKill(2);
             recoverAndKill(QStringLiteral(".joining"));
             return ended;
         },
         "send"},
        {"killed during a conversion, then discarded",
         [&] {
             QProcess recorder;
             recorder.start(child);
             EXPECT_TRUE(recorder.waitForStarted());
             EXPECT_EQ(nextLine(recorder, 30s), QByteArray("recording"));
             playTone(2.0);
             recorder.write("pause\n");
             EXPECT_EQ(nextLine(recorder, 30s), QByteArray("paused"));
             const QDateTime ended = QDateTime::currentDateTime();
             EXPECT_TRUE(killOnEntry(recorder, QStringLiteral(".ogg.partial"), [&] {
                 recorder.write("convert\n");
                 recorder.waitForBytesWritten(10000);
             }));
             return ended;
         },
         "discard"},
        {"killed 30 ms after Start",
         [&] {
             // Its record is written once both captures run, before their first frames are written.
             QProcess recorder;
             EXPECT_TRUE(killOnEntry(recorder, QStringLiteral(".take"), [&] {
                 recorder.start(child);
                 EXPECT_TRUE(recorder.waitForStarted());
             }));
             return QDateTime();
         },
         nullptr},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const std::map<QString, TakeRecord> none = takeRecords();
        const QDateTime ended = row.leave();
        const QByteArray logBefore = loggedSoFar();
        startApplication();
        if (row.answer) {
            const auto [name, take] = newTake(none);
            ASSERT_TRUE(offered(name, take.startedAt));
            answerOffer(row.answer);
            if (QByteArray(row.answer) == "send") {
                expectSent();
                const auto [start, end] = uploadedSpan(server.requests("POST", "/v1/uploads/init").size() - 1);
                EXPECT_EQ(start, take.startedAt.toSecsSinceEpoch());
                EXPECT_NEAR(double(end), double(ended.toSecsSinceEpoch()), 2.0);
                expectTranscriptReady();
            }
        } else {
            awaitRecovery();
        }
        processEventsFor(500ms);
        EXPECT_FALSE(app->recoveryOffer()->offer() && app->recoveryOffer()->offer()->isVisible()) << "offered again";
        const bool emptied = waitUntil([] { return folderEntries().isEmpty(); }, 10s);
        EXPECT_TRUE(emptied) << folderEntries().join(u' ').toStdString();
        const QByteArray logged = loggedSoFar().mid(logBefore.size());
        EXPECT_FALSE(logged.contains("Unable to recover")) << logged.toStdString();
        app.reset();
        QDir(recordingsFolderPath()).removeRecursively();
        QDir().mkpath(recordingsFolderPath());
    }
}

// Links someone put at the names the next takes' tracks would have, leading out of the folder to
// nothing: a take recorded then writes nothing through them, takes a name of its own, says so in
// the log, and is sent whole.
TEST_F(RecoveryJourneyTest, LinksPlantedAtTheNextTrackNamesAreNotWrittenThrough)
{
    QTemporaryDir outside;
    startApplication();
    awaitRecovery();
    const QDateTime now = QDateTime::currentDateTime();
    QStringList planted;
    for (int second = 0; second < 30; ++second) {
        const QString base = QStringLiteral("Quendel_") + now.addSecs(second).toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
        for (const char *suffix : {"_system.caf", "_mic.caf"}) {
            const QString name = base + QLatin1String(suffix);
            ASSERT_EQ(::symlink(QFile::encodeName(outside.filePath(name)).constData(), QFile::encodeName(inFolder(name)).constData()), 0);
            planted << name;
        }
    }
    const std::map<QString, TakeRecord> none = takeRecords();
    recordFromToolbar();
    playTone(1.5);
    clickInWindow(toolbarButton());
    ASSERT_TRUE(waitUntil([&] { return model().hudState() == State::Paused && !model().isBusy(); }, 30s));
    const auto [name, take] = newTake(none);
    EXPECT_TRUE(QFileInfo(name).completeBaseName().endsWith(QStringLiteral("_1"))) << name.toStdString();
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
        << "written outside the folder";
    EXPECT_TRUE(loggedSoFar().contains("as it is a link; the recording takes another name."));
    sendFromHUD();
    const QList<QByteArray> bodies = storedBodies();
    ASSERT_EQ(bodies.size(), 1);
    const QString upload = processTempPath(QStringLiteral("quendel-planted-links-upload.ogg"));
    writeBytes(upload, bodies.first());
    EXPECT_GT(probe(upload).second, 1.2);
    QFile::remove(upload);
    expectTranscriptReady();
    planted.sort();
    QStringList left = folderEntries();
    left.sort();
    EXPECT_EQ(left, planted) << "the links stay, and nothing else";
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// Quit (Ctrl+Q, then "Quit") while the converted recording is being uploaded: the take is offered
// at the next start without the old copy beside it, and once it is sent and its transcript ready,
// the recordings folder is empty.
TEST_F(RecoveryJourneyTest, AQuitDuringAnUploadLeavesNothingOnceTheTakeIsSent)
{
    startApplication();
    const std::map<QString, TakeRecord> none = takeRecords();
    recordFromToolbar();
    playTone(1.5);
    clickInWindow(toolbarButton());
    ASSERT_TRUE(waitUntil([&] { return model().hudState() == State::Paused && !model().isBusy(); }, 30s));
    const auto [name, take] = newTake(none);

    // The store takes the bytes only once the application has quit.
    const auto gate = std::make_shared<standin::Gate>();
    const auto held = server.on("PUT", "/upload-storage/{id}/{part}",
                                standin::Reply::json(200, nlohmann::json::object()).heldBy(gate));
    const QList<HUDActionButton *> buttons = hud()->actionButtons();
    ASSERT_EQ(buttons.size(), 1);
    processEventsFor(1500ms);
    clickInWindow(buttons.first());
    ASSERT_TRUE(gate->waitUntilHeld(1, 120s)) << model().errorMessage().toStdString();
    EXPECT_EQ(convertedCopies().size(), 1);

    quitFromKeyboard();
    app.reset();
    server.removeRoute(held);
    gate->release();
    ASSERT_EQ(convertedCopies().size(), 1) << "the upload under way left no copy";

    startApplication();
    ASSERT_TRUE(offered(name, take.startedAt));
    EXPECT_EQ(convertedCopies(), QStringList()) << "the old copy stayed beside the recovered take";
    answerOffer("send");
    expectSent();
    expectTranscriptReady();
    EXPECT_EQ(folderEntries(), QStringList());
}

// A take paused twice, joined and converted by Send, then killed five seconds after its last
// segment ended: offered at the next start, it is sent dated by its own end, not by the moment
// of the Send, and leaves nothing behind. What earlier runs left goes too: a converted copy of an
// earlier version (it kept no record), and the record of a take whose segments are gone, with
// the segment it had joined.
TEST_F(RecoveryJourneyTest, ATakeKilledAfterItsConversionIsSentWithItsOwnEndAndLeavesNothing)
{
    const std::map<QString, TakeRecord> none = takeRecords();
    QProcess child;
    child.start(QStringLiteral(QUENDEL_RECORDING_CHILD));
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_EQ(nextLine(child, 30s), QByteArray("recording"));
    playTone(1.5);
    child.write("pause\n");
    ASSERT_EQ(nextLine(child, 30s), QByteArray("paused"));
    child.write("resume\n");
    ASSERT_EQ(nextLine(child, 30s), QByteArray("recording"));
    playTone(1.5);
    child.write("pause\n");
    ASSERT_EQ(nextLine(child, 30s), QByteArray("paused"));
    const QDateTime ended = QDateTime::currentDateTime();
    processEventsFor(5s);
    const QDateTime sent = QDateTime::currentDateTime();
    child.write("convert\n");
    ASSERT_EQ(nextLine(child, 120s), QByteArray("converted"));
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    const auto [name, take] = newTake(none);
    EXPECT_EQ(take.segments.size(), 1) << "the take was not joined before the kill";
    ASSERT_EQ(convertedCopies().size(), 1);

    const QString earlierCopy =
        QStringLiteral("Quendel_2026-01-05_09-00-00_opus_%1.ogg").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    writeBytes(inFolder(earlierCopy), "OggS");
    writeTone(inFolder(QStringLiteral("Quendel_2026-01-06_09-10-00.wav")),
              TrackAudioFormat{48000.0, 2, TrackAudioFormat::Sample::Float32}, 0.5, 440.0, 0.3);
    const TakeRecord gone{QUuid::createUuid(), QDateTime(QDate(2026, 1, 6), QTime(9, 0, 0)), demoAccount,
                          {QStringLiteral("Quendel_2026-01-06_09-00-00.wav")}, false,
                          {QStringLiteral("Quendel_2026-01-06_09-10-00.wav")}};
    ASSERT_TRUE(gone.save(inFolder(QStringLiteral("Quendel_2026-01-06_09-00-00.take"))));

    startApplication();
    ASSERT_TRUE(offered(name, take.startedAt));
    EXPECT_EQ(convertedCopies(), QStringList()) << "a converted copy stayed";
    EXPECT_FALSE(QFile::exists(inFolder(QStringLiteral("Quendel_2026-01-06_09-00-00.take"))));
    EXPECT_FALSE(QFile::exists(inFolder(QStringLiteral("Quendel_2026-01-06_09-10-00.wav"))));
    answerOffer("send");
    expectSent();
    const auto [start, end] = uploadedSpan(0);
    EXPECT_EQ(start, take.startedAt.toSecsSinceEpoch());
    EXPECT_NEAR(double(end), double(ended.toSecsSinceEpoch()), 2.0) << "sent " << sent.toSecsSinceEpoch();
    expectTranscriptReady();
    EXPECT_EQ(folderEntries(), QStringList());
}

// Entries someone else put in the recordings folder: the application starts and shows its window,
// writes to no file outside the folder, deletes no take, and logs what it left alone.
TEST_F(RecoveryJourneyTest, PlantedEntriesAreLeftAlone)
{
    const TrackAudioFormat stereo{48000.0, 2, TrackAudioFormat::Sample::Float32};
    QTemporaryDir outside;
    const auto there = [&](const char *name) { return outside.filePath(QString::fromLatin1(name)); };
    const auto link = [](const QString &target, const QString &name) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(inFolder(name)).constData()), 0);
    };
    const auto record = [](const char *first, QStringList segments, QStringList joined = {}) {
        segments.prepend(QString::fromLatin1(first) + QStringLiteral(".wav"));
        return TakeRecord{QUuid::createUuid(), QDateTime(QDate(2026, 2, 1), QTime(10, 0, 0)), std::nullopt, segments,
                          false, joined};
    };
    struct Case {
        const char *name;
        std::function<void()> plant;
        /// What must be left alone, logged by name.
        QString leftAlone;
        /// Files of the folder that must stay.
        QStringList staying;
    };
    const Case cases[] = {
        {"a FIFO named as a record", [] { ASSERT_EQ(::mkfifo(QFile::encodeName(inFolder(QStringLiteral("Quendel_2026-02-01_10-00-00.take"))).constData(), 0600), 0); },
         QStringLiteral("Quendel_2026-02-01_10-00-00.take"), {}},
        {"a record linked to a FIFO outside",
         [&] {
             ASSERT_EQ(::mkfifo(QFile::encodeName(there("fifo")).constData(), 0600), 0);
             link(there("fifo"), QStringLiteral("Quendel_2026-02-01_10-00-00.take"));
         },
         QStringLiteral("Quendel_2026-02-01_10-00-00.take"), {}},
        {"a record linked to a record outside",
         [&] {
             writeTone(inFolder(QStringLiteral("Quendel_2026-02-02_10-00-00.wav")), stereo, 0.5, 440, 0.2);
             writeTone(inFolder(QStringLiteral("Quendel_2026-02-02_10-05-00.wav")), stereo, 0.5, 440, 0.2);
             ASSERT_TRUE(record("Quendel_2026-02-02_10-00-00", {QStringLiteral("Quendel_2026-02-02_10-05-00.wav")})
                             .save(there("record")));
             link(there("record"), QStringLiteral("Quendel_2026-02-02_10-00-00.take"));
         },
         QStringLiteral("Quendel_2026-02-02_10-00-00.take"), {}},
        {"a segment linked to a recording outside",
         [&] {
             writeTone(there("private.wav"), stereo, 3.0, 880, 0.2);
             link(there("private.wav"), QStringLiteral("Quendel_2026-02-03_10-00-00.wav"));
             writeTone(inFolder(QStringLiteral("Quendel_2026-02-03_10-05-00.wav")), stereo, 0.5, 440, 0.2);
         },
         QStringLiteral("Quendel_2026-02-03_10-00-00.wav"), {}},
        {"a mix's name linked to a file outside",
         [&] {
             writeBytes(there("notes.txt"), "not a recording");
             writeTone(inFolder(QStringLiteral("Quendel_2026-02-04_10-00-00_system.caf")), stereo, 0.5, 440, 0.2);
             link(there("notes.txt"), QStringLiteral("Quendel_2026-02-04_10-00-00.wav"));
         },
         QStringLiteral("Quendel_2026-02-04_10-00-00.wav"), {QStringLiteral("Quendel_2026-02-04_10-00-00_system.caf")}},
        {"a record naming an older recording of no take",
         [&] {
             writeTone(inFolder(QStringLiteral("Quendel_2026-02-06_09-00-00.wav")), stereo, 0.5, 440, 0.2);
             writeTone(inFolder(QStringLiteral("Quendel_2026-02-06_10-00-00.wav")), stereo, 0.5, 440, 0.2);
             ASSERT_TRUE(record("Quendel_2026-02-06_10-00-00", {QStringLiteral("Quendel_2026-02-06_09-00-00.wav")})
                             .save(inFolder(QStringLiteral("Quendel_2026-02-06_10-00-00.take"))));
         },
         QStringLiteral("Quendel_2026-02-06_10-00-00.take"),
         {QStringLiteral("Quendel_2026-02-06_09-00-00.wav"), QStringLiteral("Quendel_2026-02-06_10-00-00.wav")}},
        {"a record naming another take's files",
         [&] {
             writeTone(inFolder(QStringLiteral("Quendel_2026-02-05_10-00-00.wav")), stereo, 0.5, 440, 0.2);
             writeTone(inFolder(QStringLiteral("Quendel_2026-02-05_10-05-00.wav")), stereo, 0.5, 440, 0.2);
             ASSERT_TRUE(record("Quendel_2026-02-05_10-00-00", {QStringLiteral("Quendel_2026-02-05_10-05-00.wav")})
                             .save(inFolder(QStringLiteral("Quendel_2026-02-05_10-00-00.take"))));
             ASSERT_TRUE(record("Quendel_2026-02-05_11-00-00", {},
                                {QStringLiteral("Quendel_2026-02-05_10-00-00.wav"), QStringLiteral("Quendel_2026-02-05_10-05-00.wav")})
                             .save(inFolder(QStringLiteral("Quendel_2026-02-05_11-00-00.take"))));
         },
         QStringLiteral("Quendel_2026-02-05_11-00-00.take"),
         {QStringLiteral("Quendel_2026-02-05_10-00-00.wav"), QStringLiteral("Quendel_2026-02-05_10-05-00.wav"),
          QStringLiteral("Quendel_2026-02-05_10-00-00.take")}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(QDir().mkpath(recordingsFolderPath()));
        row.plant();
        ASSERT_FALSE(HasFatalFailure());
        // What lies outside, as it was.
        std::map<QString, std::pair<QByteArray, QDateTime>> before;
        for (const QFileInfo &file : QDir(outside.path()).entryInfoList(QDir::Files))
            before[file.fileName()] = {readFile(file.filePath()), file.lastModified()};

        startApplication();
        ASSERT_TRUE(app->mainWindow()->isVisible());
        awaitRecovery();
        if (RecordingRecoveryOffer *recovery = app->recoveryOffer(); recovery->offer()) {
            // What is offered holds nothing from outside: the one plain recording of the case.
            const std::optional<AudioFileInfo> offered = audioFileInfo(recovery->recoveredPath());
            ASSERT_TRUE(offered);
            EXPECT_LT(double(offered->frames) / offered->sampleRate, 1.1) << "a file from outside was joined in";
            answerOffer("later");
        }
        processEventsFor(500ms);
        app.reset();

        for (const QFileInfo &file : QDir(outside.path()).entryInfoList(QDir::Files)) {
            EXPECT_EQ(readFile(file.filePath()), before[file.fileName()].first) << file.fileName().toStdString();
            EXPECT_EQ(file.lastModified(), before[file.fileName()].second) << file.fileName().toStdString();
        }
        EXPECT_TRUE(QFileInfo(inFolder(row.leftAlone)).isSymLink() || QFileInfo::exists(inFolder(row.leftAlone)))
            << "the planted entry was removed";
        for (const QString &name : row.staying)
            EXPECT_TRUE(QFile::exists(inFolder(name))) << name.toStdString() << " was deleted";
        EXPECT_TRUE(loggedSoFar().contains("Left alone in the recordings folder: " + row.leftAlone.toUtf8()));
        QDir(recordingsFolderPath()).removeRecursively();
        for (const QString &name : QDir(outside.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            QFile::remove(outside.filePath(name));
    }
}

// Two interrupted takes, the first recorded as the demo account, the user signed in as another:
// sending the first asks, and "Keep" puts it aside as "Later" does. The HUD closes, the second
// take's offer comes at once, and the first is offered again at the next start.
TEST_F(RecoveryJourneyTest, KeepForItsAccountPutsTheTakeAsideAndTheNextOfferComes)
{
    const std::map<QString, TakeRecord> none = takeRecords();
    recordThenKill(2);
    auto [nameA, takeA] = newTake(none);
    takeA.account = demoAccount;
    ASSERT_TRUE(takeA.save(inFolder(nameA)));
    processEventsFor(1100ms);
    const std::map<QString, TakeRecord> beforeB = takeRecords();
    recordThenKill(2);
    const auto [nameB, takeB] = newTake(beforeB);

    server.on("GET", "/v1/user", standin::Reply::json(200, otherUser));
    startApplication();
    ASSERT_TRUE(offered(nameA, takeA.startedAt));
    answerOffer("send");
    RecordingAccountQuestion *asking = app->accountQuestion();
    ASSERT_TRUE(waitUntil([&] { return asking->question() && asking->question()->isVisible(); }, 30s));
    saveScreen(QStringLiteral("recovered-take-account-question"));
    clickInWindow(asking->question()->findChild<QAbstractButton *>(QStringLiteral("keep")));
    ASSERT_TRUE(waitUntil([&] { return model().hudState() == State::Idle && !model().isBusy(); }, 30s));
    EXPECT_FALSE(model().isHUDPresented());
    EXPECT_FALSE(app->recordingHUD().isPanelVisible()) << "the HUD stayed after Keep";

    ASSERT_TRUE(offered(nameB, takeB.startedAt)) << "the next take's offer did not come";
    saveScreen(QStringLiteral("recovery-offer-after-keep"));
    answerOffer("later");
    EXPECT_TRUE(server.requests("POST", "/v1/uploads/init").isEmpty());
    EXPECT_EQ(takeRecords().count(nameA), 1u) << "the kept take lost its record";
    app.reset();

    startApplication();
    ASSERT_TRUE(offered(nameA, takeA.startedAt)) << "the kept take was not offered at the next start";
}

} // namespace
