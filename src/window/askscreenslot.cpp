#include "window/askscreenslot.h"

#include <QVBoxLayout>

namespace quendel {

AskScreenSlot::AskScreenSlot(APIClient &client, Clock &clock, AskQuendelView::Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_client(client)
    , m_clock(clock)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("AskSlot"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void AskScreenSlot::present()
{
    if (m_screen)
        return;
    m_screen = new AskQuendelView(m_client, m_actions, m_clock, this);
    m_screen->setLoadingHeld(m_loadingHeld);
    layout()->addWidget(m_screen);
}

void AskScreenSlot::setLoadingHeld(bool held)
{
    m_loadingHeld = held;
    if (m_screen)
        m_screen->setLoadingHeld(held);
}

void AskScreenSlot::dismiss()
{
    if (!m_screen)
        return;
    // Hidden now, which stops its answer stream; deleted later, since the screen's own action
    // (its library button, a citation) may be what leaves Ask.
    m_screen->hide();
    m_screen->deleteLater();
    m_screen = nullptr;
}

} // namespace quendel
