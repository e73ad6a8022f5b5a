#include "api/streamnetwork.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

namespace quendel {

QNetworkAccessManager *makeStreamNetworkManager(QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
    // Streams follow redirects themselves, within the origin only (`StreamedReply`): Qt's own
    // following of a same-origin redirect fails now and then here (UnknownNetworkError).
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return manager;
}

StreamNetwork &StreamNetwork::instance()
{
    // Owned by the application object, so that it ends, and aborts its transfers, before Qt does.
    static StreamNetwork *network = [] {
        auto *made = new StreamNetwork;
        made->setParent(QCoreApplication::instance());
        return made;
    }();
    return *network;
}

StreamNetwork::StreamNetwork()
{
    m_thread.setObjectName(QStringLiteral("answer streams"));
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
    // Made on its own thread: a manager moved there keeps parts of itself (its cache and their
    // timers) on the thread that made it, and then keeps few of its connections.
    QMetaObject::invokeMethod(
        m_context, [this] { m_manager = makeStreamNetworkManager(m_context); }, Qt::BlockingQueuedConnection);
}

void StreamNetwork::retireManager()
{
    // Kept (as a child of the context) until the application ends: deleting it waits for its
    // HTTP thread, which may never come back.
    m_manager = makeStreamNetworkManager(m_context);
}

StreamNetwork::~StreamNetwork()
{
    // No event reaches the thread while the application object goes away: stop it, then end what
    // it held from here (the manager aborts its replies as it goes).
    m_thread.quit();
    m_thread.wait();
    delete m_context;
}

} // namespace quendel
