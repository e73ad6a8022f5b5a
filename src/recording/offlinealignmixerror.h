#pragma once

#include "core/error.h"

namespace quendel {

/// A failure of the offline mix, with the audio file library's error number.
class OfflineAlignMixError : public Error {
public:
    enum Kind { fileOpenFailed, fileFormatFailed, outputCreateFailed };

    OfflineAlignMixError(Kind kind, int status)
        : m_kind(kind)
        , m_status(status)
    {
    }

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }

    QString localizationKey() const override;
    QString defaultText() const override;
    QString text() const override;

private:
    QString englishFormat() const;

    Kind m_kind;
    int m_status;
};

} // namespace quendel
