#pragma once

#include <QScrollArea>

namespace quendel {

/// A pane's rows and sections in a grouped form that scrolls vertically only, its content at the
/// top leading corner.
class SettingsPane : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsPane(QWidget *content, QWidget *parent = nullptr);
};

} // namespace quendel
