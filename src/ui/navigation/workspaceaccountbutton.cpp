/*
 * Shows the signed-in user in a round button and passes clicks to the shared shell state. The
 * constructor fills the button once through showUser, which then runs again whenever the state
 * reports another user.
 */
#include "ui/navigation/workspaceaccountbutton.h"

#include "core/localizedtext.h"
#include "ui/account/profileimageview.h"
#include "ui/navigation/workspaceshellstate.h"
#include "ui/design/plaintext.h"

#include <QHBoxLayout>

namespace quendel {

WorkspaceAccountButton::WorkspaceAccountButton(WorkspaceShellState &state, QWidget *parent)
    : QAbstractButton(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("accountButton"));
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_picture = new ProfileImageView(pictureSize, this);
    // The button carries the label; the picture itself is not read out.
    m_picture->setAccessibleName(QString());
    // Mouse events pass through to the button below, so a press on the picture still reaches
    // hitButton.
    m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_picture, 0, Qt::AlignCenter);
    connect(this, &QAbstractButton::clicked, &m_state, &WorkspaceShellState::toggleUserMenu);
    connect(&m_state, &WorkspaceShellState::accountUserChanged, this, &WorkspaceAccountButton::showUser);
    showUser();
}

void WorkspaceAccountButton::showUser()
{
    const auto &user = m_state.accountUser();
    const QString label = user ? user->displayName()
                               : localizedText(QStringLiteral("settings.tab.account"), QStringLiteral("Account"));
    setToolTip(plainRichText(label));
    setAccessibleName(label);
    m_picture->setInitials(user ? user->initials() : QStringLiteral("?"));
    // Passing an empty URL when there is no photo replaces the one set for an earlier user.
    m_picture->setUrl(user && user->photoUrl ? *user->photoUrl : QUrl());
}

// Limits clicks to the inscribed circle by comparing squared distances from the centre (22, 22).
// The point (22, 0) gives 484 <= 484 and hits, while the corner (0, 0) gives 968 and misses.
bool WorkspaceAccountButton::hitButton(const QPoint &pos) const
{
    const QPointF offset = QPointF(pos) - QRectF(rect()).center();
    return offset.x() * offset.x() + offset.y() * offset.y() <= (side / 2.0) * (side / 2.0);
}

} // namespace quendel
