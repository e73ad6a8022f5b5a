#pragma once

#include <QWidget>
#include <optional>

class QLabel;

namespace quendel {

/// A compact list row: an optional symbol, a title with an optional subtitle, and an accessory
/// (a connection state, a link or unlink button) on the trailing side; at least 44 pixels high.
class SettingsCompactListRow : public QWidget {
    Q_OBJECT
public:
    SettingsCompactListRow(const QString &title, const std::optional<QString> &subtitle,
                           const std::optional<QString> &systemImage, QWidget *accessory, QWidget *parent = nullptr);
    /// Absent without a symbol: the title then starts at the leading edge.
    QLabel *symbolLabel() const { return m_symbol; }
    /// Absent without a non-empty subtitle.
    QLabel *subtitleLabel() const { return m_subtitle; }

private:
    QLabel *m_symbol = nullptr;
    QLabel *m_subtitle = nullptr;
};

} // namespace quendel
