#pragma once

#include <QUrl>

namespace quendel {

/// Whether the application may send to `address` without exposing what it sends: https anywhere,
/// plain http only to this machine's loopback address (the stand-in service and tests).
bool isSecureOrLoopbackAddress(const QUrl &address);

} // namespace quendel
