#pragma once

#include <QWidget>
#include <functional>

class QPushButton;

namespace quendel {

/// A label-and-link row: pressing the value (with an arrow out) runs `action`; read by
/// accessibility as "<title>: <value>".
class SettingsLinkedValueRow : public QWidget {
    Q_OBJECT
public:
    SettingsLinkedValueRow(const QString &title, const QString &value, const QString &help,
                           std::function<void()> action, QWidget *parent = nullptr);
    QPushButton *button() const { return m_button; }

private:
    QPushButton *m_button;
};

} // namespace quendel
