#pragma once

#include <QObject>
#include <QString>

namespace quendel {

/// What the update notice shows and does: the updater offers a notice while an update is
/// available or ready, and installs it when the notice is clicked.
class UpdateNoticeSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isUpdateNotificationVisible() const = 0;
    /// For example "New update available!" or "Update ready to install!".
    virtual QString updateNotificationTitle() const = 0;
    /// For example "Click here to install the update".
    virtual QString updateNotificationMessage() const = 0;
    /// The notice's click. The updater ignores it while a recording is under way.
    virtual void installUpdate() = 0;

Q_SIGNALS:
    /// Any of the three values changed.
    void updateNotificationChanged();
};

} // namespace quendel
