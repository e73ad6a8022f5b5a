#pragma once

#include "core/error.h"

#include <QString>

namespace quendel {

/// The disk that holds the recordings (in `folder`) has too little room: a recording could not be
/// finished (its files stay for a later try), recording stopped, or a start was refused. Each says,
/// briefly enough for the HUD, what the user can do: free some room, then send, resume or start
/// again.
class StorageFullError : public Error {
public:
    enum Situation {
        /// Mixing or joining the recording failed; its files are kept.
        finishing,
        /// A segment ended while recording; what it recorded is kept.
        stoppedRecording,
        /// A start or resume found too little room, so nothing was recorded.
        refusedStart,
    };

    /// Less free room than this is no room to record in and then mix and join the recording.
    static constexpr qint64 leastRoom = 4 * 1024 * 1024;

    explicit StorageFullError(QString folder, Situation situation = finishing)
        : m_folder(std::move(folder))
        , m_situation(situation)
    {
    }

    QString folder() const { return m_folder; }
    Situation situation() const { return m_situation; }
    QString localizationKey() const override;
    QString defaultText() const override;
    QString text() const override;

    /// Whether the disk that holds `folder` has less than `leastRoom` free.
    static bool isFull(const QString &folder);

private:
    QString m_folder;
    Situation m_situation;
};

} // namespace quendel
