#pragma once

#include "ui/navigation/updatenoticesource.h"

namespace quendel {

class UpdaterManager;

/// The updater's notice as the window's update notice shows it.
class UpdaterNoticeSource : public UpdateNoticeSource {
    Q_OBJECT
public:
    /// `updater` must outlive the source.
    explicit UpdaterNoticeSource(UpdaterManager &updater, QObject *parent = nullptr);

    bool isUpdateNotificationVisible() const override;
    QString updateNotificationTitle() const override;
    QString updateNotificationMessage() const override;
    void installUpdate() override;

private:
    UpdaterManager &m_updater;
};

} // namespace quendel
