#pragma once

#include "ui/navigation/workspacecommandpalette.h"

#include <QObject>
#include <QPointer>

namespace quendel {

class AccountViewController;
class WindowPaletteCommands;

/// Shows the command palette as a frameless popup over `window`, closed by Escape or a click
/// outside, while the window state asks for it (the rail, the sidebar and the menu's Search ask
/// through the shell state, which it keeps equal to the window state). Each showing is built afresh
/// with the workspace context version of that moment; when the palette has closed, the state is
/// cleared and the chosen command runs.
class CommandPalettePresenter : public QObject {
    Q_OBJECT
public:
    /// `controller` and `commands` must outlive the presenter.
    CommandPalettePresenter(AccountViewController &controller, WindowPaletteCommands &commands, QWidget *window,
                            QObject *parent = nullptr);
    ~CommandPalettePresenter() override;

    /// The palette on screen, else null.
    WorkspaceCommandPalette *palette() const { return m_palette; }

private:
    void follow();
    void present();
    void finish();

    AccountViewController &m_controller;
    WindowPaletteCommands &m_commands;
    QPointer<QWidget> m_window;
    QPointer<WorkspaceCommandPalette> m_palette;
};

} // namespace quendel
