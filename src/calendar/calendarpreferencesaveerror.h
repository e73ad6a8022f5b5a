#pragma once

#include "core/error.h"

namespace quendel {

/// The service answered a preference save with other values than those sent: it did not keep them.
class CalendarPreferenceSaveError : public Error {
public:
    QString localizationKey() const override;
    QString defaultText() const override;
};

} // namespace quendel
