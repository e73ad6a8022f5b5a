/*
 * Presents the updater manager through the UpdateNoticeSource interface. Nothing is cached: each
 * getter asks the manager again, and its three change signals are merged into one.
 */
#include "app/updaternoticesource.h"

#include "updates/updatermanager.h"

namespace quendel {

UpdaterNoticeSource::UpdaterNoticeSource(UpdaterManager &updater, QObject *parent)
    : UpdateNoticeSource(parent)
    , m_updater(updater)
{
    // The braced list compiles only while the three signals share one signature. Whichever fires,
    // the same updateNotificationChanged follows, so it does not tell which value changed.
    for (auto signal : {&UpdaterManager::updateNotificationVisibleChanged, &UpdaterManager::updateNotificationTitleChanged,
                        &UpdaterManager::updateNotificationMessageChanged})
        connect(&m_updater, signal, this, &UpdateNoticeSource::updateNotificationChanged);
}

bool UpdaterNoticeSource::isUpdateNotificationVisible() const
{
    return m_updater.isUpdateNotificationVisible();
}

QString UpdaterNoticeSource::updateNotificationTitle() const
{
    return m_updater.updateNotificationTitle();
}

QString UpdaterNoticeSource::updateNotificationMessage() const
{
    return m_updater.updateNotificationMessage();
}

void UpdaterNoticeSource::installUpdate()
{
    m_updater.installUpdate();
}

} // namespace quendel
