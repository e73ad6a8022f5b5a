#pragma once

#include <QList>
#include <QString>

namespace quendel {

/// One button of a notification: the identifier its answer carries and its label.
struct NotificationAction {
    QString identifier;
    QString title;
    /// The answer brings the application to the front, so the activation token matters to it.
    bool bringsToForeground = false;

    bool operator==(const NotificationAction &) const = default;
};

/// A kind of notification: the buttons it offers and whether a dismissal is answered too.
struct NotificationCategory {
    QString identifier;
    QList<NotificationAction> actions;
    /// A notification of this kind that the user closes is answered with the dismiss action.
    bool reportsDismissal = false;

    bool operator==(const NotificationCategory &) const = default;
};

} // namespace quendel
