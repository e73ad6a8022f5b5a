#pragma once

#include <QWidget>
#include <functional>

namespace quendel {

class WorkspaceAccountButton;
class WorkspaceRailButton;
class WorkspaceShellState;

/// The icon rail beside the detail in the rail presentation: Search (opens the command palette),
/// Ask Quendel (selects the assistant), Library (reveals the library panel on hover, pins or closes
/// it on click), then at the bottom the workspace switcher and the account button. Search and Ask
/// close the library panel before they act. Items are 8 apart with 12 above and below.
class WorkspaceIconRail : public QWidget {
    Q_OBJECT
public:
    /// `makeSwitcher` builds the icon-only workspace switcher; null leaves its place empty.
    WorkspaceIconRail(WorkspaceShellState &state, const std::function<QWidget *()> &makeSwitcher,
                      QWidget *parent = nullptr);

    WorkspaceRailButton *searchButton() const { return m_search; }
    WorkspaceRailButton *askButton() const { return m_ask; }
    WorkspaceRailButton *libraryButton() const { return m_library; }
    WorkspaceAccountButton *accountButton() const { return m_account; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showSelection();

    WorkspaceShellState &m_state;
    WorkspaceRailButton *m_search = nullptr;
    WorkspaceRailButton *m_ask = nullptr;
    WorkspaceRailButton *m_library = nullptr;
    WorkspaceAccountButton *m_account = nullptr;
};

} // namespace quendel
