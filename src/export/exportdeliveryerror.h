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

} // namespace quendel
