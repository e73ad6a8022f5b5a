#pragma once

#include <QUrl>

namespace quendel {

/// Whether `address` is https with a host.
bool isSecureAddress(const QUrl &address);

/// Whether the application may send to `address` without exposing what it sends: https anywhere,
/// plain http only to this machine's loopback ("localhost" or a loopback address: the stand-in
/// service and tests).
bool isSecureOrLoopbackAddress(const QUrl &address);

} // namespace quendel
