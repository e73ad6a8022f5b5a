#pragma once

#include "shelljourney.h"

#include "ui/design/theme.h"

#include <QString>
#include <optional>

class QComboBox;

namespace quendel {

class WorkspaceAdminActionForm;
class WorkspaceAdministrationView;

namespace test {

inline const QString demoPersonalUuid = QStringLiteral("6f1c2a4e-8d3b-4c1e-9a57-2b0d4e6f8a10");
inline const QString demoResearchUuid = QStringLiteral("b2e4c6a8-1f3d-4e5b-8c7a-9d0e1f2a3b4c");
inline const QString demoHaldenUuid = QStringLiteral("d4c3b2a1-5e6f-4a7b-8c9d-0e1f2a3b4c5d");

/// The settings window's workspace pane reached the user's way: the sidebar's workspace switcher,
/// "Manage Workspaces".
class WorkspaceAdminJourney : public ShellJourney {
protected:
    void TearDown() override;

    /// Opens the pane through "Manage Workspaces" and waits for the listed workspaces.
    WorkspaceAdministrationView *openWorkspacesPane();
    /// Clicks the row or button named `name` inside the pane.
    void clickInPane(const QString &name);
    /// Goes back from a page or a workspace to the list with the pane's back button.
    void backToTheList();
    /// Scrolls every scroll area around `widget` until it shows.
    static void scrollIntoView(QWidget *widget);
    /// Scrolls `picker` into view, opens it and clicks the choice whose value is `value` in its list.
    void pick(QComboBox *picker, const QString &value);
    /// Waits until the stand-in saw a request `method` on a path matching `pattern`.
    bool sawRequest(const QByteArray &method, const QByteArray &pattern, int count = 1);
    /// Opens the organization `uuid` and its page `page` (a raw value such as "People").
    void openPage(const QString &uuid, const QString &page);
    /// The action form presented by the open page or the pane; null when none.
    WorkspaceAdminActionForm *presentedForm() const;
    /// Submits the presented form and waits until it closes.
    void submitPresentedForm();
    /// Saves the settings window as `name` under the screenshot folder, in light and dark.
    void screenshotSettingsWindow(const QString &name);
    /// Switches the window to `scheme` (none: back to the desktop's), palette included.
    void showScheme(std::optional<ColorScheme> scheme);

    WorkspaceAdministrationView *m_pane = nullptr;
};

} // namespace test
} // namespace quendel
