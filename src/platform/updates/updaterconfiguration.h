#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

namespace quendel {

/// What the updater works with. `fromBuild` gives the release values; tests build their own,
/// with a test key and loopback addresses.
struct UpdaterConfiguration {
    /// The feed; its address is fixed by the build.
    QUrl feedUrl;
    /// The raw Ed25519 key that every package must be signed with; fixed by the build.
    QByteArray publicKey;
    /// The running program's display and build versions.
    QString installedDisplayVersion;
    QString installedBuildVersion;
    /// The running operating system as "major.minor.patch", compared with the feed's limits.
    QString systemVersion;
    /// The program file that an update replaces.
    QString installPath;
    /// Where verified downloads wait.
    QString stagingFolder;
    QString userAgent;
    /// Lets feed and packages come over plain http from a loopback host; tests only.
    bool allowLoopbackHttp = false;
    /// Starts `programPath` anew and quits this process; the default does exactly that.
    std::function<void(const QString &programPath)> relaunch;

    /// The release configuration: the build's feed address and key (none built in leaves them
    /// empty, and the updater refuses to start), this program's versions and path.
    static UpdaterConfiguration fromBuild();
};

} // namespace quendel
