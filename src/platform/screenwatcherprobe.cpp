/*
 * Finds out whether a screencast is running from the JSON that pw-dump prints. Callers get the
 * last stored answer at once, while the slow run of the program is posted to m_worker; two atomics
 * carry the result and the mark of a refresh under way.
 */
#include "platform/screenwatcherprobe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

namespace quendel {

ScreenWatcherProbe::ScreenWatcherProbe(QString program)
    : m_program(std::move(program))
    , m_worker(QStringLiteral("io.tarnelo.quendel.screenwatcher"))
{
}

bool ScreenWatcherProbe::isWatcherPresent()
{
    // The exchange sets the mark and tells whether it was already set, so frequent polling leaves
    // at most one refresh queued or running.
    if (!m_refreshing.exchange(true))
        m_worker.post([this] { refresh(); });
    return m_present.load();
}

void ScreenWatcherProbe::refresh()
{
    QProcess dump;
    dump.setStandardInputFile(QProcess::nullDevice());
    dump.start(m_program, {});
    bool present = false;
    // The wait also fails when the program could not start; then the state is NotRunning and there
    // is nothing to kill. Every failure leaves `present` false.
    if (dump.waitForFinished(2000) && dump.exitStatus() == QProcess::NormalExit && dump.exitCode() == 0)
        present = listsRunningScreencast(dump.readAllStandardOutput());
    else if (dump.state() != QProcess::NotRunning) {
        dump.kill();
        dump.waitForFinished(1000);
    }
    // Stored before the mark is cleared, so a following refresh cannot have its newer result
    // overwritten by this one.
    m_present.store(present);
    m_refreshing.store(false);
}

bool ScreenWatcherProbe::listsRunningScreencast(const QByteArray &dump)
{
    // Output that does not parse gives an empty array, hence false.
    const QJsonArray objects = QJsonDocument::fromJson(dump).array();
    for (const QJsonValue &value : objects) {
        const QJsonObject object = value.toObject();
        if (object.value(QStringLiteral("type")).toString() != QLatin1String("PipeWire:Interface:Node"))
            continue;
        const QJsonObject info = object.value(QStringLiteral("info")).toObject();
        const QJsonObject props = info.value(QStringLiteral("props")).toObject();
        const QString mediaClass = props.value(QStringLiteral("media.class")).toString();
        const bool video = mediaClass == QLatin1String("Video/Source") || mediaClass == QLatin1String("Stream/Output/Video");
        // A hardware device (a camera) has a device API; a screencast stream has none.
        if (video && !props.contains(QStringLiteral("device.api"))
            && info.value(QStringLiteral("state")).toString() == QLatin1String("running"))
            return true;
    }
    return false;
}

bool isScreenWatcherPresent()
{
    // Looked up once per process; without pw-dump nothing can be known.
    static ScreenWatcherProbe *const probe = [] {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pw-dump"));
        return program.isEmpty() ? nullptr : new ScreenWatcherProbe(program);
    }();
    return probe && probe->isWatcherPresent();
}

} // namespace quendel
