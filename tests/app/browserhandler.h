#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QList>
#include <QObject>
#include <QUrl>

namespace quendel::test {

/// Stands in for the desktop's browser: loads the address and follows the authorize page's
/// redirect to the application's loopback listener.
class BrowserHandler : public QObject {
    Q_OBJECT
public:
    int opened = 0;
    /// Every address handed over, in order.
    QList<QUrl> addresses;

public Q_SLOTS:
    void open(const QUrl &address)
    {
        ++opened;
        addresses.append(address);
        QNetworkReply *reply = m_network.get(QNetworkRequest(address));
        connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    }

private:
    QNetworkAccessManager m_network;
};

} // namespace quendel::test
