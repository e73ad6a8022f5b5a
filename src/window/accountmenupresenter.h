#pragma once

#include "account/accountpopover.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace quendel {

class AccountViewModel;
class WorkspaceShellState;

/// The account menu of the signed-in window: shows the account popover under the avatar that was
/// clicked (the rail's or the sidebar footer's) while the shell's `isUserMenuPresented` is set,
/// and clears the flag when the popover goes, whether a row acted or a click outside closed it.
class AccountMenuPresenter : public QObject {
    Q_OBJECT
public:
    /// `state` and `model` must outlive the presenter; the popover belongs to `host`'s window.
    AccountMenuPresenter(WorkspaceShellState &state, AccountViewModel &model, AccountPopoverActions actions,
                         QWidget *host);
    ~AccountMenuPresenter() override;

    /// Every avatar below `root` becomes an anchor of the popover: the one pressed last is used.
    void watchAnchors(QWidget *root);
    /// Disables "Check for updates…" while a recording holds update checks back.
    void setUpdateCheckBlocked(bool blocked);

    AccountPopover *popover() const { return m_popover; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(bool presented);
    void place();
    QWidget *anchor() const;

    WorkspaceShellState &m_state;
    QPointer<AccountPopover> m_popover;
    QPointer<QWidget> m_anchor;
    QList<QPointer<QWidget>> m_anchors;
};

} // namespace quendel
