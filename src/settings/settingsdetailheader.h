#pragma once

#include "settings/settingstab.h"

#include <QWidget>
#include <optional>

class QLabel;

namespace quendel {

class SettingsStatusBanner;

/// The selected pane's title, with its error or status message below.
class SettingsDetailHeader : public QWidget {
    Q_OBJECT
public:
    SettingsDetailHeader(SettingsTab tab, const std::optional<QString> &errorMessage,
                         const std::optional<QString> &statusMessage, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    SettingsStatusBanner *banner() const { return m_banner; }

private:
    QLabel *m_title;
    SettingsStatusBanner *m_banner;
};

} // namespace quendel
