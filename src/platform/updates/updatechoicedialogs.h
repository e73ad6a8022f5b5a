#pragma once

#include "platform/updates/updatechoicepresenting.h"

#include <QMessageBox>
#include <QPointer>

namespace quendel {

/// The standard user driver's windows as Qt message boxes: one window at a time, never blocking
/// the event loop.
class UpdateChoiceDialogs : public UpdateChoicePresenting {
public:
    UpdateChoiceDialogs() = default;
    ~UpdateChoiceDialogs() override;

    void presentUpdate(const AppcastItem &item, const UpdateState &state, bool canInstall,
                       std::function<void(UserChoice)> reply) override;
    void presentUpToDate(const QString &installedVersion) override;
    void presentError(const QString &message) override;
    void presentWithoutUpdater(const QString &reason) override;

    /// The window shown now (null when none), for tests and screenshots.
    QMessageBox *currentWindow() const { return m_window; }

private:
    QMessageBox *makeWindow(QMessageBox::Icon icon, const QString &title, const QString &text);

    QPointer<QMessageBox> m_window;
};

} // namespace quendel
