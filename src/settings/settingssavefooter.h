#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace quendel {

class ActivityIndicator;
class SettingsStatusBadge;

/// The save bar pinned under a pane: on the left what is unsaved or what was saved, on the right
/// the save button (with a small spinner while saving; Return presses it when it is the default
/// action and enabled).
class SettingsSaveFooter : public QWidget {
    Q_OBJECT
public:
    struct State {
        bool isSaving = false;
        bool isEnabled = false;
        bool isDefaultAction = false;
        std::optional<QString> savedTitle;
    };

    SettingsSaveFooter(QString title, std::function<void()> action, QWidget *parent = nullptr);

    void setState(const State &state);
    QPushButton *button() const { return m_button; }
    /// "Unsaved changes", the saved title, or "" when the left side is empty.
    QString statusText() const;
    bool isSpinnerShown() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    State m_state;
    std::function<void()> m_action;
    QWidget *m_status = nullptr;
    QPushButton *m_button = nullptr;
    ActivityIndicator *m_spinner = nullptr;
};

} // namespace quendel
