#pragma once

#include "settings/settingsviewmodel.h"

#include <QWidget>

class QButtonGroup;
class QRadioButton;
class QVBoxLayout;

namespace quendel {

/// The region pane's form: one radio choice per data region the service offers, bound to the
/// draft's region, and what the choice does and does not cover.
class SettingsRegionPane : public QWidget {
    Q_OBJECT
public:
    explicit SettingsRegionPane(SettingsViewModel &model, QWidget *parent = nullptr);

    /// The choices in order; their object names are "settingsRegion_<code>".
    QList<QRadioButton *> choices() const;

private:
    void showOptions();
    void showDraft();

    SettingsViewModel &m_model;
    QWidget *m_group;
    QVBoxLayout *m_groupLayout;
    QButtonGroup *m_buttons;
    QList<SettingsPickerOption> m_options;
};

} // namespace quendel
