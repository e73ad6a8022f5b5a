#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace quendel {

/// The XML namespace of the update feed's own elements and attributes.
inline const QString appcastNamespace = QStringLiteral("https://quendel.app/xml-namespaces/updates");

/// One item of the update feed as written, before any decision about it. Optional texts tell an
/// absent element or attribute (none) from an empty one ("").
struct AppcastItem {
    QString title;
    /// The text of the first "pubDate" child, untrimmed.
    std::optional<QString> publicationDate;

    /// The item's first "enclosure" child exists.
    bool hasEnclosure = false;
    std::optional<QString> enclosureUrl;
    /// Attributes of the enclosure in the feed's namespace.
    std::optional<QString> enclosureVersion;
    std::optional<QString> enclosureShortVersion;
    std::optional<QString> enclosureOs;
    std::optional<QString> enclosureInstallationType;
    /// Base64 Ed25519 signature of the package.
    std::optional<QString> enclosureSignature;
    /// The plain "length" attribute: the package's size in bytes.
    std::optional<QString> enclosureLength;

    /// Children of the item in the feed's namespace (the first of each counts).
    std::optional<QString> versionElement;
    std::optional<QString> shortVersionElement;
    bool hasChannel = false;
    bool hasInformationalUpdate = false;
    std::optional<QString> minimumSystemVersion;
    std::optional<QString> maximumSystemVersion;
    std::optional<QString> minimumAutoUpdateVersion;
    std::optional<QString> phasedRolloutInterval;

    /// Set by the updater: installing this item skips past the minimum version that may update
    /// automatically.
    bool isMajorUpgrade = false;

    /// The updater's answer "no valid update": an item with nothing in it.
    static AppcastItem empty() { return {}; }
    bool isEmpty() const { return !hasEnclosure && !versionElement && title.isEmpty(); }

    /// The build version: the namespaced "version" element, else the enclosure's attribute, trimmed;
    /// empty when there is neither.
    QString version() const;
    /// The display version: the short version element, else the enclosure's attribute, else `version()`.
    QString displayVersion() const;
};

} // namespace quendel
