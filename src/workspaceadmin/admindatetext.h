#pragma once

#include <QString>

namespace quendel {

/// `seconds` since 1970 as the current locale writes an abbreviated date, with its short time
/// when `withTime` ("Dec 17, 2026, 3:05 PM"), in the local time zone.
QString adminDateText(double seconds, bool withTime = true);

} // namespace quendel
