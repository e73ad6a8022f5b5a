// A recording process for the tests of interrupted recordings: records on the default sound
// server into the recordings folder, says "recording" on standard output once capture runs (or
// "failed" and ends), and goes on until it is killed. Lines on standard input drive it as the
// application would: "pause" (answers "paused"), "resume" (answers "recording") and "convert",
// which finishes the take and converts it for sending as a send does (answers "converted").
// Started as "recordingchild recover", it recovers the interrupted takes of the recordings folder
// as the application does at its start, says "recovered" and ends.

#include "recording/conversion/oggopustranscoder.h"
#include "recording/flow/interruptedrecording.h"
#include "recording/recordingdestination.h"
#include "recording/segmentedrecordingsessioncontroller.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

namespace {

void say(const char *word)
{
    std::puts(word);
    std::fflush(stdout);
}

QCoro::Task<void> record(quendel::SegmentedRecordingSessionController &session)
{
    try {
        auto starting = session.start();
        co_await std::move(starting);
        say("recording");
    } catch (...) {
        say("failed");
        QCoreApplication::exit(1);
    }
}

QCoro::Task<void> obey(quendel::SegmentedRecordingSessionController &session, QByteArray command)
{
    try {
        if (command == "pause") {
            auto pausing = session.pause();
            co_await std::move(pausing);
            say("paused");
        } else if (command == "resume") {
            co_await record(session);
        } else if (command == "convert") {
            auto finalizing = session.finalize();
            const QString finalized = co_await std::move(finalizing);
            auto converting = quendel::OggOpusTranscoder::transcode(finalized, quendel::recordingStorageRoot());
            co_await std::move(converting);
            say("converted");
        }
    } catch (...) {
        say("failed");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "recover") == 0) {
        for (const quendel::InterruptedRecording &take : quendel::InterruptedRecording::find()) {
            try {
                quendel::recoverInterruptedRecording(take);
            } catch (...) {
            }
        }
        say("recovered");
        return 0;
    }
    quendel::SegmentedRecordingSessionController session;
    record(session);
    QByteArray input;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (read <= 0) {
            commands.setEnabled(false);
            return;
        }
        input.append(buffer, read);
        for (qsizetype end = input.indexOf('\n'); end >= 0; end = input.indexOf('\n')) {
            obey(session, input.left(end).trimmed());
            input.remove(0, end + 1);
        }
    });
    return application.exec();
}
