#pragma once

#include <QWidget>

class QCheckBox;

namespace quendel {

/// One switch with its title.
class SettingsToggleRow : public QWidget {
    Q_OBJECT
public:
    SettingsToggleRow(const QString &title, bool isOn, QWidget *parent = nullptr);
    QCheckBox *toggle() const { return m_toggle; }

signals:
    void toggled(bool isOn);

private:
    QCheckBox *m_toggle;
};

} // namespace quendel
