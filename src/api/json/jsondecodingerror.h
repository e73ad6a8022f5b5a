#pragma once

#include "core/error.h"

namespace quendel {

/// A decoding error of the JSON wire layer: what was wrong (`debugDescription`) and where in the
/// document (`codingPath`, as "data.transcripts[2].uuid"; empty for the document itself).
class JsonDecodingError : public DecodingError {
public:
    JsonDecodingError(QString codingPath, QString debugDescription);

    QString codingPath() const { return m_codingPath; }
    QString debugDescription() const { return m_debugDescription; }

private:
    QString m_codingPath;
    QString m_debugDescription;
};

} // namespace quendel
