#pragma once

#include <QString>
#include <QVariantMap>

namespace quendel {

/// What a notification shows and carries: its category (the buttons), texts, and the values its
/// answer hands back. The values stay in this process; the notification service sees only texts.
struct NotificationContent {
    QString categoryIdentifier;
    QString title;
    QString body;
    QVariantMap userInfo;
    bool playsSound = false;
};

} // namespace quendel
