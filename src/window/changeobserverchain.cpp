#include "window/changeobserverchain.h"

#include <QMetaObject>

namespace quendel {

ChangeObserverChain::ChangeObserverChain(QObject *parent)
    : QObject(parent)
{
}

ChangeObserverChain::~ChangeObserverChain() = default;

void ChangeObserverChain::valueMayHaveChanged()
{
    if (m_passPending)
        return;
    m_passPending = true;
    QMetaObject::invokeMethod(this, [this] {
        m_passPending = false;
        runPass();
    }, Qt::QueuedConnection);
}

void ChangeObserverChain::runPass()
{
    // A reaction that emits a watched signal asks for the next pass instead of nesting one.
    if (m_inPass) {
        valueMayHaveChanged();
        return;
    }
    m_inPass = true;
    // Index loop: a reaction may add watches, which the vector's growth would otherwise invalidate.
    for (std::size_t i = 0; i < m_watches.size(); ++i) {
        if (!m_watches[i]->takeChange())
            continue;
        ++m_reactionsRun;
        m_watches[i]->react();
    }
    m_inPass = false;
}

} // namespace quendel
