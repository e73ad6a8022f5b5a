#include "window/accountmenupresenter.h"

#include "account/accountviewmodel.h"
#include "ui/navigation/workspaceaccountbutton.h"
#include "ui/navigation/workspaceshellstate.h"

#include <QEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

namespace quendel {

namespace {

/// Room between the avatar and the popover.
constexpr int anchorGap = 4;

} // namespace

AccountMenuPresenter::AccountMenuPresenter(WorkspaceShellState &state, AccountViewModel &model,
                                           AccountPopoverActions actions, QWidget *host)
    : QObject(host)
    , m_state(state)
    , m_popover(new AccountPopover(model, std::move(actions), host))
{
    m_popover->installEventFilter(this);
    connect(&state, &WorkspaceShellState::isUserMenuPresentedChanged, this, &AccountMenuPresenter::follow);
    follow(state.isUserMenuPresented());
}

AccountMenuPresenter::~AccountMenuPresenter()
{
    if (!m_popover)
        return;
    m_popover->removeEventFilter(this);
    delete m_popover;
}

void AccountMenuPresenter::watchAnchors(QWidget *root)
{
    for (WorkspaceAccountButton *button : root->findChildren<WorkspaceAccountButton *>()) {
        if (m_anchors.contains(button))
            continue;
        m_anchors.append(button);
        // Pressed comes before the click that flips the flag, so the popover opens under this one.
        connect(button, &QAbstractButton::pressed, this, [this, button] { m_anchor = button; });
    }
}

void AccountMenuPresenter::setUpdateCheckBlocked(bool blocked)
{
    m_popover->setUpdateCheckBlocked(blocked);
}

QWidget *AccountMenuPresenter::anchor() const
{
    if (m_anchor && m_anchor->isVisible())
        return m_anchor;
    // Opened without a press (the keyboard, a test): the avatar on screen now.
    for (const QPointer<QWidget> &candidate : m_anchors)
        if (candidate && candidate->isVisible())
            return candidate;
    return nullptr;
}

void AccountMenuPresenter::follow(bool presented)
{
    if (!m_popover)
        return;
    if (!presented) {
        m_popover->hide();
        return;
    }
    if (m_popover->isVisible())
        return;
    place();
    m_popover->show();
    m_popover->activateWindow();
}

void AccountMenuPresenter::place()
{
    m_popover->adjustSize();
    const QSize size = m_popover->size();
    QWidget *avatar = anchor();
    if (!avatar) {
        // Nothing to hang from: the middle of the window.
        QWidget *window = m_popover->parentWidget() ? m_popover->parentWidget()->window() : nullptr;
        if (window)
            m_popover->move(window->geometry().center() - QPoint(size.width() / 2, size.height() / 2));
        return;
    }
    const QRect anchorRect(avatar->mapToGlobal(QPoint(0, 0)), avatar->size());
    const QScreen *screen = avatar->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(anchorRect.topLeft(), size);
    // Below the avatar when it fits, otherwise above it (the avatars sit at the window's bottom).
    QPoint topLeft(anchorRect.left(), anchorRect.bottom() + 1 + anchorGap);
    if (topLeft.y() + size.height() > available.bottom() + 1)
        topLeft.setY(anchorRect.top() - anchorGap - size.height());
    topLeft.setX(qBound(available.left(), topLeft.x(), qMax(available.left(), available.right() + 1 - size.width())));
    topLeft.setY(qMax(available.top(), topLeft.y()));
    m_popover->move(topLeft);
}

bool AccountMenuPresenter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_popover)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Show) {
        m_popover->setAttribute(Qt::WA_NoMouseReplay, false);
    } else if (event->type() == QEvent::MouseButtonPress) {
        // A press on the avatar that opened the popover only closes it: replayed, the avatar's
        // click would open it again at once.
        const QPoint pressed = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        QWidget *avatar = anchor();
        if (avatar && QRect(avatar->mapToGlobal(QPoint(0, 0)), avatar->size()).contains(pressed))
            m_popover->setAttribute(Qt::WA_NoMouseReplay, true);
    } else if (event->type() == QEvent::Hide) {
        // However the popover went (a row, Escape, a click outside), the menu is no longer shown.
        m_state.setUserMenuPresented(false);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quendel
