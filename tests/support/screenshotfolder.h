#pragma once

#include <QString>

namespace quendel::test {

/// Where screenshot tests keep their photographs: QUENDEL_SCREENSHOT_DIR, else a temporary folder;
/// made when missing.
QString screenshotFolder();

} // namespace quendel::test
