#pragma once

#include "core/error.h"

namespace quendel {

/// A failed audio stream request: the host answered with a status outside 200 to 299 (the code is
/// that status), or gave no usable HTTP answer (code −1).
class AudioStreamError : public Error {
public:
    explicit AudioStreamError(int code);

    /// −1: no answer, an answer that is not HTTP, or bytes that are not those asked for.
    static AudioStreamError invalidResponse() { return AudioStreamError(-1); }

    int code() const { return m_code; }
    QString localizationKey() const override;
    QString defaultText() const override;
    QString text() const override;

private:
    int m_code;
};

} // namespace quendel
