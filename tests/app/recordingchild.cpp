// A recording process for the tests of interrupted recordings: records on the default sound
// server into the recordings folder, says "recording" on standard output once capture runs (or
// "failed" and ends), and goes on until it is killed.

#include "recording/segmentedrecordingsessioncontroller.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <cstdio>

namespace {

QCoro::Task<void> record(quendel::SegmentedRecordingSessionController &session)
{
    try {
        auto starting = session.start();
        co_await std::move(starting);
        std::puts("recording");
    } catch (...) {
        std::puts("failed");
        QCoreApplication::exit(1);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    quendel::SegmentedRecordingSessionController session;
    record(session);
    return application.exec();
}
