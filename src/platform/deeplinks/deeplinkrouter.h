#pragma once

#include "platform/deeplinks/deeplinksource.h"

#include <QObject>

namespace quendel {

/// Routes the application's own links ("quendel://…", from the command line or a second launch)
/// to the one party waiting for the next one. A link that arrives while nobody waits is dropped:
/// it is only ever the answer to a step this process started. Main thread.
class DeepLinkRouter : public QObject, public DeepLinkSource {
    Q_OBJECT
public:
    static inline const QString scheme = QStringLiteral("quendel");

    explicit DeepLinkRouter(QObject *parent = nullptr);
    ~DeepLinkRouter() override;

    /// The process-wide router the application object delivers to.
    static DeepLinkRouter &shared();

    /// Whether `address` is one of the links routed here: scheme exactly "quendel", case included
    /// (checked on the text as sent, since QUrl folds case).
    static bool isRoutedLink(const QString &address);

    /// Hands `address` to the waiting party, which stops waiting. False when it is not a routed
    /// link or nobody waits.
    bool deliver(const QString &address);

    /// Whether a wait is registered.
    bool isWaiting() const { return bool(m_receiver); }

    Wait waitForNextLink(Receiver receiver) override;

private:
    void endWait(quint64 id);

    Receiver m_receiver;
    quint64 m_waitID = 0;
};

} // namespace quendel
