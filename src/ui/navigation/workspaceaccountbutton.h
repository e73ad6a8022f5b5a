#pragma once

#include <QAbstractButton>

namespace quendel {

class ProfileImageView;
class WorkspaceShellState;

/// The account button of the rail and the sidebar footer: the signed-in user's picture (initials
/// until it loads, "?" while no user is loaded) at 40 in a 44 × 44 circle that takes the clicks.
/// Its tooltip and accessible name are the user's display name, or "Account". A click opens or
/// closes the account menu (`WorkspaceShellState::isUserMenuPresented`).
class WorkspaceAccountButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 44;
    static constexpr int pictureSize = 40;

    explicit WorkspaceAccountButton(WorkspaceShellState &state, QWidget *parent = nullptr);

    ProfileImageView *picture() const { return m_picture; }
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *) override {}
    bool hitButton(const QPoint &pos) const override;

private:
    void showUser();

    WorkspaceShellState &m_state;
    ProfileImageView *m_picture = nullptr;
};

} // namespace quendel
