#pragma once

#include "core/error.h"

namespace quendel {

/// A failure of a paused-and-resumed recording session or of the merge of its segments.
class SegmentedRecordingError : public Error {
public:
    enum Kind {
        alreadyFinalized,
        notRecording,
        segmentFinalizationFailed,
        noAudioSegments,
        segmentFormatMismatch,
        concatFailed,
    };

    explicit SegmentedRecordingError(Kind kind)
        : m_kind(kind)
    {
    }

    Kind kind() const { return m_kind; }
    bool operator==(const SegmentedRecordingError &other) const { return m_kind == other.m_kind; }

    QString localizationKey() const override;
    QString defaultText() const override;

private:
    Kind m_kind;
};

} // namespace quendel
