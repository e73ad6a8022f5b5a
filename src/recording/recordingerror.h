#pragma once

#include "core/error.h"

namespace quendel {

/// A failure of the recording engine's captures, files and storage.
class RecordingError : public Error {
public:
    enum Kind {
        microphoneDenied,
        screenCaptureDenied,
        systemAudioUnavailable,
        fileCreationFailed,
        audioFormatUnsupported,
        storageUnavailable,
    };

    explicit RecordingError(Kind kind)
        : m_kind(kind)
    {
    }

    Kind kind() const { return m_kind; }
    bool operator==(const RecordingError &other) const { return m_kind == other.m_kind; }

    QString localizationKey() const override;
    QString defaultText() const override;

private:
    Kind m_kind;
};

} // namespace quendel
