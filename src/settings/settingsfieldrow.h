#pragma once

#include <QWidget>

namespace quendel {

/// A label-and-control row: the title on the leading side, the editing control on the trailing
/// side, which takes the title as its accessible name.
class SettingsFieldRow : public QWidget {
    Q_OBJECT
public:
    SettingsFieldRow(const QString &title, QWidget *content, QWidget *parent = nullptr);
};

} // namespace quendel
