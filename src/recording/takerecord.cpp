/*
 * Keeps a small JSON record beside a take's segments and joins those segments into one file.
 * `save` and `load` are counterparts, with `load` accepting only plain file names, so a record
 * refers to files in its own folder. `joinTakeSegments` merges into a separate file, marks the
 * record as joining, renames the result over the output path, updates the record and only then
 * deletes the other segments. That order lets the files and the record together show how far an
 * interrupted join came.
 */
#include "recording/takerecord.h"

#include "core/applog.h"
#include "core/regularfile.h"
#include "recording/recordingdestination.h"
#include "recording/segmentedrecordingerror.h"
#include "recording/segmentmerge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace quendel {
namespace {

const QString category = QStringLiteral("recording");

/// Far above any real record (a take of thousands of segments stays under 200 KiB).
constexpr qint64 recordSizeLimit = 1024 * 1024;

QString fileNames(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names.append(QFileInfo(path).fileName());
    return names.join(QStringLiteral(", "));
}

/// The names of a list that name a file in the record's own folder.
QStringList fileNamesIn(const QJsonValue &list)
{
    QStringList names;
    for (const QJsonValue &entry : list.toArray()) {
        const QString name = entry.toString();
        // A name such as "../x.wav" or "a/b.wav" differs from its own last component and is
        // dropped. The two dot names pass that test, so they are refused separately.
        if (!name.isEmpty() && QFileInfo(name).fileName() == name && name != QLatin1String("..")
            && name != QLatin1String("."))
            names << name;
    }
    return names;
}

} // namespace

QDateTime latestChange(const QStringList &paths)
{
    QDateTime latest;
    for (const QString &path : paths) {
        const QDateTime changed = QFileInfo(path).lastModified();
        // A missing file has no valid time and is passed over; the first valid time is taken
        // without a comparison.
        if (changed.isValid() && (!latest.isValid() || changed > latest))
            latest = changed;
    }
    return latest;
}

QString TakeRecord::pathFor(const QString &firstSegmentPath)
{
    const QFileInfo segment(firstSegmentPath);
    // Only the last suffix is replaced: "talk.1.wav" gives "talk.1.take".
    return segment.dir().filePath(segment.completeBaseName() + QStringLiteral(".take"));
}

bool TakeRecord::save(const QString &path) const
{
    QJsonObject object{{QStringLiteral("take"), id.toString(QUuid::WithoutBraces)},
                       {QStringLiteral("started_at"), startedAt.toUTC().toString(Qt::ISODateWithMs)},
                       {QStringLiteral("segments"), QJsonArray::fromStringList(segments)},
                       {QStringLiteral("joining"), joining},
                       {QStringLiteral("joined"), QJsonArray::fromStringList(joined)}};
    // An unknown end is left out of the object; `load` then parses an empty string and gets an
    // invalid time again.
    if (endedAt.isValid())
        object.insert(QStringLiteral("ended_at"), endedAt.toUTC().toString(Qt::ISODateWithMs));
    if (account)
        object.insert(QStringLiteral("account"),
                      QJsonObject{{QStringLiteral("id"), account->id}, {QStringLiteral("email"), account->email}});
    // Written apart and renamed into place: a rename replaces whatever lies at `path`, a link
    // included, where writing through the name would write to where a link points.
    const QFileInfo target(path);
    // The temporary file lies in the target's own folder because a rename cannot cross file
    // systems. Until auto-removal is switched off, it is deleted on every failing path.
    QTemporaryFile file(target.dir().filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".XXXXXX")));
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // The checks run left to right and stop at the first failure, so the rename happens only once
    // the whole content has been written and synced. The old record stays in place until then.
    if (!file.open() || file.write(json) != json.size() || !file.flush() || ::fsync(file.handle()) != 0
        || ::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        log(QStringLiteral("Unable to write the take record ") + target.fileName() + QLatin1Char('.'),
            AppLogLevel::Warning, category);
        return false;
    }
    // After the rename the temporary name no longer belongs to this object, so its destructor must
    // not remove anything there.
    file.setAutoRemove(false);
    return true;
}

std::optional<TakeRecord> TakeRecord::load(const QString &path)
{
    RegularFile plain = RegularFile::open(path, RegularFile::Access::Read);
    QFile file;
    // The size is checked before anything is read, so an oversized file costs no memory. The
    // descriptor passes to `file`, which closes it on every return.
    if (!plain.isOpen() || !file.open(plain.release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)
        || file.size() > recordSizeLimit)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(recordSizeLimit));
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    TakeRecord record;
    record.id = QUuid::fromString(object.value(QStringLiteral("take")).toString());
    // The id is the one field a record must have; a missing or malformed one makes the whole file
    // count as no record, while the other fields fall back to empty values.
    if (record.id.isNull())
        return std::nullopt;
    record.startedAt = QDateTime::fromString(object.value(QStringLiteral("started_at")).toString(), Qt::ISODateWithMs);
    record.endedAt = QDateTime::fromString(object.value(QStringLiteral("ended_at")).toString(), Qt::ISODateWithMs);
    record.segments = fileNamesIn(object.value(QStringLiteral("segments")));
    record.joined = fileNamesIn(object.value(QStringLiteral("joined")));
    record.joining = object.value(QStringLiteral("joining")).toBool();
    const QJsonObject account = object.value(QStringLiteral("account")).toObject();
    // An account without an id is treated as no account, even if it has an e-mail address.
    if (const QString id = account.value(QStringLiteral("id")).toString(); !id.isEmpty())
        record.account = RecordingAccount{id, account.value(QStringLiteral("email")).toString()};
    return record;
}

void joinTakeSegments(const QStringList &segments, const QString &outputPath, TakeRecord *record,
                      const QString &recordPath)
{
    const QFileInfo output(outputPath);
    const QString joining = output.dir().filePath(output.completeBaseName() + QStringLiteral(".joining"));
    // Clears what an interrupted join may have left under this name.
    removeItemIfExists(joining);
    MergeLosses losses;
    try {
        losses = mergeSegments(segments, joining);
    } catch (...) {
        // `mergeSegments` leaves a partial output behind when it throws, so it is removed here;
        // the segments and the record are still untouched.
        removeItemIfExists(joining);
        throw;
    }
    if (!losses.lost.isEmpty())
        log(QStringLiteral("Left out of the recording, as they cannot be read: ") + fileNames(losses.lost)
                + QLatin1Char('.'),
            AppLogLevel::Error, category);
    if (!losses.cutShort.isEmpty())
        log(QStringLiteral("Cut short in the recording, as reading them failed part-way: ") + fileNames(losses.cutShort)
                + QLatin1Char('.'),
            AppLogLevel::Error, category);
    // Dated when its last segment ended, as the take is, not when it was joined: a take sent
    // after a restart is dated by its file. A segment mixed by a recovery is newer than its audio,
    // so the take's record, when it knows the end, tells it.
    const QDateTime ended = record && record->endedAt.isValid() ? record->endedAt.toLocalTime() : latestChange(segments);
    // The time is set before the rename, which keeps it, so the file never appears under its final
    // name with the time of the join.
    RegularFile::open(joining, RegularFile::Access::ReadWrite).setModificationTime(ended);
    if (record) {
        // Saved before the rename: if the process ends between the two, the record already says
        // that the first segment's file may hold the whole take. Set afterwards, a joined file
        // could be taken for a first segment and the rest joined to it again.
        record->joining = true;
        record->save(recordPath);
    }
    // In one step: until then the segments are the take, from then on the joined file alone.
    if (::rename(QFile::encodeName(joining).constData(), QFile::encodeName(outputPath).constData()) != 0) {
        removeItemIfExists(joining);
        if (record) {
            // Nothing was replaced, so the mark is taken back and the record lists the segments as
            // before.
            record->joining = false;
            record->save(recordPath);
        }
        throw SegmentedRecordingError(SegmentedRecordingError::concatFailed);
    }
    if (record) {
        // Joining a.wav, b.wav and c.wav into a.wav leaves `segments` as a.wav and adds b.wav and
        // c.wav to `joined`.
        record->joining = false;
        for (const QString &segment : segments)
            if (segment != outputPath)
                record->joined << QFileInfo(segment).fileName();
        record->segments = QStringList{output.fileName()};
        record->save(recordPath);
    }
    // Deletion comes last, when the record no longer counts these files as segments. The output
    // path is skipped because it now holds the joined audio.
    for (const QString &segment : segments)
        if (segment != outputPath)
            removeItemIfExists(segment);
}

} // namespace quendel
