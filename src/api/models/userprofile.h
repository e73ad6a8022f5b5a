#pragma once

#include "api/json/jsonobject.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace quendel {

/// The signed-in user: name, e-mail, avatar address and account identifier.
struct UserProfile {
    QString email;
    QString firstName;
    QString lastName;
    /// Always an https address: an http address is upgraded, any other scheme is dropped.
    std::optional<QUrl> photoUrl;
    /// From "uuid", else from "id" given as a string or a number.
    std::optional<QString> uuid;

    /// "First Last", else the e-mail address.
    QString displayName() const;
    /// The first characters of the names (at most two), else the first two of the e-mail address.
    QString initials() const;

    bool operator==(const UserProfile &) const = default;

    static UserProfile decode(const JsonObject &object);
};

/// The avatar address made of a text the service sent: trimmed, "https" put in for a missing scheme or
/// for "http"; nothing for a blank text, an unusable address or any other scheme (file:, data: …),
/// since the avatar loader would otherwise read local files or run custom handlers.
std::optional<QUrl> normalizedPhotoUrl(const QString &text);

} // namespace quendel
