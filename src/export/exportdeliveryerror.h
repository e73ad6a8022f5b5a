#pragma once

#include "core/error.h"

namespace quendel {

/// A download the export cannot use: an answer other than 200, no address, or an address that is
/// not https (plain http only on this machine).
class BadServerResponseError : public Error {
public:
    QString localizationKey() const override;
    QString defaultText() const override;
};

/// A download that grew past the largest export file accepted; nothing of it is kept.
class ExportTooLargeError : public Error {
public:
    explicit ExportTooLargeError(qint64 maxBytes);

    QString localizationKey() const override;
    QString defaultText() const override;

private:
    qint64 m_maxBytes;
};

} // namespace quendel
