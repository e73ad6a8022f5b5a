#pragma once

#include "ask/screen/askquendelview.h"

#include <QPointer>
#include <QWidget>

namespace quendel {

class APIClient;
class Clock;

/// The Ask screen's place in the window. Each time Ask is chosen it makes a new Ask screen, and
/// with it a new Ask model that starts from the bootstrap; leaving Ask discards both.
class AskScreenSlot : public QWidget {
    Q_OBJECT
public:
    /// `client` and `clock` must outlive the slot; `actions` are handed to every screen it makes.
    AskScreenSlot(APIClient &client, Clock &clock, AskQuendelView::Actions actions, QWidget *parent = nullptr);

    /// Makes a screen unless one is in place.
    void present();
    /// Discards the screen in place, if any, with its model and sheets.
    void dismiss();
    /// Holds the loading of the screen in place and of those made later (`AskQuendelView::setLoadingHeld`).
    void setLoadingHeld(bool held);
    /// The screen in place; none while another screen shows.
    AskQuendelView *screen() const { return m_screen; }

private:
    APIClient &m_client;
    Clock &m_clock;
    AskQuendelView::Actions m_actions;
    QPointer<AskQuendelView> m_screen;
    bool m_loadingHeld = false;
};

} // namespace quendel
