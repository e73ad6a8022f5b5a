#pragma once

#include <QWidget>
#include <optional>

namespace quendel {

class SettingsStatusBadge;

/// One place for a pane's messages: the error when there is one (red, with a warning triangle),
/// else the status (quiet, with a check mark), else nothing.
class SettingsStatusBanner : public QWidget {
    Q_OBJECT
public:
    explicit SettingsStatusBanner(QWidget *parent = nullptr);

    void setMessages(const std::optional<QString> &errorMessage, const std::optional<QString> &statusMessage);
    /// The badge shown, if any.
    SettingsStatusBadge *badge() const { return m_badge; }

private:
    SettingsStatusBadge *m_badge = nullptr;
};

} // namespace quendel
