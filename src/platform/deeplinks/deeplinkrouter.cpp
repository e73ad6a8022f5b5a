#include "platform/deeplinks/deeplinkrouter.h"

#include <QPointer>

namespace quendel {

DeepLinkRouter::DeepLinkRouter(QObject *parent)
    : QObject(parent)
{
}

DeepLinkRouter::~DeepLinkRouter() = default;

DeepLinkRouter &DeepLinkRouter::shared()
{
    static DeepLinkRouter router;
    return router;
}

bool DeepLinkRouter::isRoutedLink(const QString &address)
{
    return address.startsWith(scheme + QStringLiteral("://"));
}

bool DeepLinkRouter::deliver(const QString &address)
{
    if (!isRoutedLink(address) || !m_receiver)
        return false;
    // Taken out first: the receiver may start the next wait.
    const Receiver receiver = std::exchange(m_receiver, {});
    receiver(address);
    return true;
}

DeepLinkSource::Wait DeepLinkRouter::waitForNextLink(Receiver receiver)
{
    if (const Receiver replaced = std::exchange(m_receiver, {}))
        replaced(std::nullopt);
    m_receiver = std::move(receiver);
    const quint64 id = ++m_waitID;
    return Wait(nullptr, [router = QPointer<DeepLinkRouter>(this), id](void *) {
        if (router)
            router->endWait(id);
    });
}

void DeepLinkRouter::endWait(quint64 id)
{
    if (id == m_waitID)
        m_receiver = {};
}

} // namespace quendel
