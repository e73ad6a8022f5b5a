#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace quendel {

/// The account a take was recorded as: its identity at the service, and its e-mail address to
/// name it to the user. Neither is a secret.
struct RecordingAccount {
    QString id;
    QString email;

    bool operator==(const RecordingAccount &) const = default;
};

/// What a take writes beside its files, so that a take left behind is found whole and alone:
/// which files are its segments, when it began and which account recorded it. It lies in the
/// folder of its segments as "<first segment's base name>.take" and is replaced in one step at
/// every change.
struct TakeRecord {
    QUuid id;
    QDateTime startedAt;
    std::optional<RecordingAccount> account;
    /// The file names of its segments in recording order, in the record's folder; a segment whose
    /// mix never ended is known by the name its mix has.
    QStringList segments;
    /// Set while the segments are being joined into the first one's name: from the moment the
    /// joined file replaces the first segment, the first segment alone is the take.
    bool joining = false;
    /// The segments joined into the first: files of theirs still about (kept tracks) belong to
    /// the take and go with it, but hold nothing the first lacks.
    QStringList joined;
    /// When its audio ended, set when that is read off its files before anything changes them
    /// (a recovery mixes and joins, which gives files new times); invalid until then.
    QDateTime endedAt = {};

    /// Where the record of a take whose first segment is `firstSegmentPath` lies.
    static QString pathFor(const QString &firstSegmentPath);
    /// Replaces the file at `path` in one step, readable by the user alone. Returns whether it did.
    bool save(const QString &path) const;
    /// The record at `path`; none when there is none, it is too large, or it is not a take's.
    static std::optional<TakeRecord> load(const QString &path);
};

/// When the last of `paths` was last written to; invalid when none tells.
QDateTime latestChange(const QStringList &paths);

/// Joins `segments` into `outputPath` (the first one's, which is dated when the take began),
/// telling `record` (when the take has one) each step, so that an interruption at any point leaves
/// a take that is recovered whole and once; then deletes the other segments. Throws what
/// `mergeSegments` throws, or `SegmentedRecordingError::concatFailed` when the joined file cannot
/// be put in place; the segments then stay. Blocking.
void joinTakeSegments(const QStringList &segments, const QString &outputPath, TakeRecord *record,
                      const QString &recordPath);

} // namespace quendel
