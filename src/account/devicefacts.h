#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace quendel {

/// Facts about this computer for a bug report, each read from Linux when asked. A fact that cannot
/// be read is absent (or zero), never an error.
namespace devicefacts {

/// The operating system's readable name and version ("Debian GNU/Linux 12 (bookworm)").
QString operatingSystem();
/// The host name.
std::optional<QString> hostName();
/// The product name the firmware gives (/sys/class/dmi/id/product_name), trimmed.
std::optional<QString> model();
/// The machine hardware name from uname ("x86_64").
std::optional<QString> architecture();
/// The processors online.
qint64 cpuCores();
/// The physical memory in bytes.
qint64 physicalMemory();
/// The numeric addresses (IPv4 and IPv6) of the interfaces that are up and not loopback, each once,
/// in ascending text order; empty when the list cannot be read.
QStringList localIPAddresses();

/// The text of a small file such as a /sys attribute, up to its first NUL byte and trimmed; absent
/// when it cannot be read or holds nothing.
std::optional<QString> readAttributeFile(const QString &path);

} // namespace devicefacts

} // namespace quendel
