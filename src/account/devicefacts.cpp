/*
 * Answers each question about the computer with a fresh system call or file read and keeps no
 * state between calls. Failures are turned into an absent value, zero or an empty list on the
 * spot, so callers need no error handling.
 */
#include "account/devicefacts.h"

#include <QFile>
#include <QSet>
#include <QSysInfo>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>

namespace quendel::devicefacts {

QString operatingSystem()
{
    return QSysInfo::prettyProductName();
}

std::optional<QString> hostName()
{
    const QString name = QSysInfo::machineHostName();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> readAttributeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 4096 bytes are read, and the cut at the NUL comes before trimming: "ABC \0xyz" gives
    // "ABC".
    QByteArray bytes = file.read(4096);
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QString text = QString::fromUtf8(bytes).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> model()
{
    return readAttributeFile(QStringLiteral("/sys/class/dmi/id/product_name"));
}

std::optional<QString> architecture()
{
    utsname names{};
    if (uname(&names) != 0)
        return std::nullopt;
    const QString machine = QString::fromUtf8(names.machine);
    if (machine.isEmpty())
        return std::nullopt;
    return machine;
}

qint64 cpuCores()
{
    // sysconf returns -1 when it cannot tell, which becomes 0 here.
    return std::max<qint64>(0, sysconf(_SC_NPROCESSORS_ONLN));
}

qint64 physicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Both factors are widened first so that the product cannot overflow a 32-bit long: 4194304
    // pages of 4096 bytes are 17179869184 bytes.
    return qint64(pages) * qint64(pageSize);
}

QStringList localIPAddresses()
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    QSet<QString> found;
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        // getifaddrs may list an interface without an address, so the pointer is tested before the
        // family is read.
        if (!entry->ifa_addr || !(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        const int family = entry->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6)
            continue;
        // getnameinfo needs the length of the actual address structure, which differs between the
        // two families.
        const socklen_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        char host[1025] = {};
        if (getnameinfo(entry->ifa_addr, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
            continue;
        found.insert(QString::fromUtf8(host));
    }
    freeifaddrs(list);
    QStringList sorted(found.begin(), found.end());
    // The set has no stable order. Sorting is by text, not by number, so an address ending in .10
    // comes before its neighbour ending in .9.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

} // namespace quendel::devicefacts
