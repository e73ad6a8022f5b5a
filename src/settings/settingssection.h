#pragma once

#include <QWidget>

class QLabel;

namespace quendel {

/// A group of rows under a quiet heading, on a rounded surface.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    SettingsSection(const QString &title, QWidget *content, QWidget *parent = nullptr);
    QLabel *titleLabel() const { return m_title; }

private:
    QLabel *m_title;
};

} // namespace quendel
