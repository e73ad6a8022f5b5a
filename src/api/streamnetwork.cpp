#include "api/streamnetwork.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

namespace quendel {

QNetworkAccessManager *makeStreamNetworkManager(QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
    manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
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
    m_manager = makeStreamNetworkManager(m_context);
    m_context->moveToThread(&m_thread);
    m_thread.start();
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
