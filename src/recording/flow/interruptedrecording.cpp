#include "recording/flow/interruptedrecording.h"

#include "core/applog.h"
#include "core/error.h"
#include "recording/offlinealignmixer.h"
#include "recording/segmentedrecordingerror.h"
#include "recording/trackfilereader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <map>

namespace quendel {
namespace {

const QString category = QStringLiteral("recording");

// "Quendel_<yyyy-MM-dd_HH-mm-ss>[_N]" names a recording; its tracks add "_system" or "_mic".
const QRegularExpression recordingName(QStringLiteral(R"(^(Quendel_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)(?:_(\d+))?\.wav$)"));
const QRegularExpression trackName(
    QStringLiteral(R"(^((Quendel_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)(?:_(\d+))?)_(system|mic)(?:_\d+)?\.caf$)"));

/// The order of a recording's base name: its time, then its counter.
using Order = std::pair<QString, int>;

std::optional<TrackInfo> readableTrack(const QString &path)
{
    if (path.isEmpty() || !QFile::exists(path))
        return std::nullopt;
    repairTrackLength(path);
    try {
        const TrackFileReader reader(path);
        if (reader.frames() <= 0)
            return std::nullopt;
        TrackInfo info;
        info.filePath = path;
        info.format.sampleRate = reader.sampleRate();
        info.totalFrames = std::uint64_t(reader.frames());
        return info;
    } catch (const std::exception &error) {
        log(QStringLiteral("Interrupted track unreadable: ") + QFileInfo(path).fileName() + QStringLiteral(" (")
                + errorText(error) + QStringLiteral(")."),
            AppLogLevel::Warning, category);
        return std::nullopt;
    }
}

} // namespace

QStringList InterruptedRecording::filePaths() const
{
    QStringList paths;
    for (const Piece &piece : pieces) {
        if (!piece.segmentPath.isEmpty())
            paths << piece.segmentPath;
        if (piece.unmixed) {
            for (const QString &track : {piece.unmixed->systemTrackPath, piece.unmixed->microphoneTrackPath})
                if (!track.isEmpty())
                    paths << track;
        }
    }
    return paths;
}

QList<InterruptedRecording> InterruptedRecording::find(const QString &folder)
{
    std::map<Order, Piece> pieces;
    const QDir directory(folder);
    for (const QString &name : directory.entryList(QDir::Files, QDir::Name)) {
        if (const QRegularExpressionMatch track = trackName.match(name); track.hasMatch()) {
            Piece &piece = pieces[{track.captured(2), track.captured(3).toInt()}];
            if (!piece.unmixed)
                piece.unmixed = UnmixedSegment{directory.filePath(track.captured(1) + QStringLiteral(".wav")), {}, {}};
            QString &slot = track.captured(4) == QLatin1String("system") ? piece.unmixed->systemTrackPath
                                                                          : piece.unmixed->microphoneTrackPath;
            if (slot.isEmpty())
                slot = directory.filePath(name);
        } else if (const QRegularExpressionMatch recording = recordingName.match(name); recording.hasMatch()) {
            pieces[{recording.captured(1), recording.captured(2).toInt()}].segmentPath = directory.filePath(name);
        }
    }
    // Each piece by the name of its file (its mix's, while unmixed), as take records list them.
    std::map<QString, Order> byName;
    for (auto &[order, piece] : pieces) {
        // Tracks beside a segment file mean its mix never ended: the mix is made again.
        if (piece.unmixed)
            piece.segmentPath.clear();
        byName[QFileInfo(piece.unmixed ? piece.unmixed->mixPath : piece.segmentPath).fileName()] = order;
    }
    const auto filesOf = [](const Piece &piece) {
        InterruptedRecording alone;
        alone.pieces << piece;
        return alone.filePaths();
    };

    std::map<Order, InterruptedRecording> found;
    for (const QString &name : directory.entryList({QStringLiteral("*.take")}, QDir::Files, QDir::Name)) {
        const QString path = directory.filePath(name);
        const std::optional<TakeRecord> record = TakeRecord::load(path);
        if (!record || record->segments.isEmpty())
            continue;
        QStringList segments = record->segments;
        QStringList spent = record->joined;
        if (record->joining) {
            // The joined file replaced the first segment unless it is still there apart.
            const QString joining = QFileInfo(segments.first()).completeBaseName() + QStringLiteral(".joining");
            if (!directory.exists(joining)) {
                spent += segments.mid(1);
                segments = segments.mid(0, 1);
            }
        }
        InterruptedRecording take;
        take.take = record;
        take.takeRecordPath = path;
        for (const QString &segment : segments) {
            const auto piece = byName.find(segment);
            if (piece == byName.end() || !pieces.count(piece->second))
                continue;
            take.pieces << pieces.at(piece->second);
            pieces.erase(piece->second);
        }
        for (const QString &segment : spent) {
            const auto piece = byName.find(segment);
            if (piece == byName.end() || !pieces.count(piece->second))
                continue;
            take.leftovers += filesOf(pieces.at(piece->second));
            pieces.erase(piece->second);
        }
        if (take.pieces.isEmpty())
            continue;
        const Order first = byName.at(QFileInfo(take.recoveredPath()).fileName());
        found[first] = std::move(take);
    }
    // What no record claims was written by an earlier version, which kept none: one recording.
    if (!pieces.empty()) {
        InterruptedRecording earlier;
        for (auto &[order, piece] : pieces)
            earlier.pieces << piece;
        found[pieces.begin()->first] = std::move(earlier);
    }
    QList<InterruptedRecording> takes;
    for (auto &[order, take] : found)
        takes << std::move(take);
    return takes;
}

QString InterruptedRecording::recoveredPath() const
{
    if (pieces.isEmpty())
        return {};
    const Piece &first = pieces.first();
    return first.unmixed ? first.unmixed->mixPath : first.segmentPath;
}

QDateTime InterruptedRecording::startedAt() const
{
    if (take && take->startedAt.isValid())
        return take->startedAt.toLocalTime();
    const QRegularExpressionMatch name = recordingName.match(QFileInfo(recoveredPath()).fileName());
    if (!name.hasMatch())
        return {};
    return QDateTime::fromString(name.captured(1).mid(QStringLiteral("Quendel_").size()),
                                 QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

QDateTime InterruptedRecording::endedAt() const
{
    QDateTime latest;
    for (const QString &path : filePaths()) {
        const QDateTime changed = QFileInfo(path).lastModified();
        if (changed.isValid() && (!latest.isValid() || changed > latest))
            latest = changed;
    }
    return latest;
}

QString recoverInterruptedRecording(const InterruptedRecording &recording)
{
    const QString outputPath = recording.recoveredPath();
    if (recording.pieces.size() == 1 && !recording.pieces.first().unmixed) {
        for (const QString &path : recording.leftovers)
            removeItemIfExists(path);
        return outputPath;
    }
    // Read before anything is written.
    const QDateTime ended = recording.endedAt();
    QStringList segments;
    for (const InterruptedRecording::Piece &piece : recording.pieces) {
        if (!piece.unmixed) {
            segments << piece.segmentPath;
            continue;
        }
        const std::optional<TrackInfo> system = readableTrack(piece.unmixed->systemTrackPath);
        const std::optional<TrackInfo> microphone = readableTrack(piece.unmixed->microphoneTrackPath);
        if (!system && !microphone)
            continue;
        try {
            OfflineAlignMixer::mix(system, microphone, piece.unmixed->mixPath);
            segments << piece.unmixed->mixPath;
        } catch (const std::exception &error) {
            log(QStringLiteral("Unable to mix an interrupted segment: ") + errorText(error) + QLatin1Char('.'),
                AppLogLevel::Warning, category);
        }
    }
    if (segments.isEmpty())
        throw SegmentedRecordingError(SegmentedRecordingError::noAudioSegments);
    std::optional<TakeRecord> record = recording.take;
    if (segments != QStringList{outputPath}) {
        // Joined apart and then put in place: the first piece may hold the name, and until the
        // joined file has it, the pieces are what there is.
        joinTakeSegments(segments, outputPath, record ? &*record : nullptr, recording.takeRecordPath);
    } else if (record && record->segments != QStringList{QFileInfo(outputPath).fileName()}) {
        record->segments = QStringList{QFileInfo(outputPath).fileName()};
        record->save(recording.takeRecordPath);
    }
    for (const QString &path : recording.filePaths() + segments + recording.leftovers)
        if (path != outputPath)
            removeItemIfExists(path);
    if (ended.isValid()) {
        QFile file(outputPath);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(ended, QFileDevice::FileModificationTime);
    }
    return outputPath;
}

bool repairTrackLength(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray header = file.read(8);
    if (header.size() != 8 || !header.startsWith("caff"))
        return false;
    // Chunks follow the file header: a four-letter type and a 64-bit big-endian size each.
    qint64 offset = 8;
    while (offset + 12 <= file.size()) {
        file.seek(offset);
        const QByteArray chunk = file.read(12);
        if (chunk.size() != 12)
            return false;
        const qint64 size = qFromBigEndian<qint64>(chunk.constData() + 4);
        if (chunk.startsWith("data")) {
            const qint64 actual = file.size() - offset - 12;
            if (size == actual)
                return true;
            const qint64 bigEndian = qToBigEndian(actual);
            file.seek(offset + 4);
            return file.write(reinterpret_cast<const char *>(&bigEndian), 8) == 8;
        }
        if (size < 0)
            return false;
        offset += 12 + size;
    }
    return false;
}

} // namespace quendel
