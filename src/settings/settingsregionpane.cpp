#include "settings/settingsregionpane.h"

#include "core/localizedtext.h"
#include "settings/settingsfieldrow.h"
#include "settings/settingsfonts.h"
#include "settings/settingshelptext.h"
#include "settings/settingssection.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quendel {

SettingsRegionPane::SettingsRegionPane(SettingsViewModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_group(new QWidget(this))
    , m_groupLayout(new QVBoxLayout(m_group))
    , m_buttons(new QButtonGroup(this))
{
    m_groupLayout->setContentsMargins(0, 0, 0, 0);
    m_groupLayout->setSpacing(6);
    m_group->setFixedWidth(232);

    auto *rows = new QWidget(this);
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->addWidget(new SettingsFieldRow(localizedText(QStringLiteral("settings.field.region"), QStringLiteral("Region")), m_group));
    rowsLayout->addWidget(new SettingsIndentedHelpText(localizedText(
        QStringLiteral("settings.data_region.help"),
        QStringLiteral("EU/US applies to uploaded file storage and AssemblyAI processing. OpenAI uses its global API in both "
                       "regions. OpenAI EU residency is pending and is not yet available in Quendel. This selection does not "
                       "control the processing region for Velmora AI collection sorting or input assessment. This is your "
                       "personal region. Organizations use their workspace region for all members. This selection does not "
                       "relocate database records or control processing by other providers."))));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new SettingsSection(localizedText(QStringLiteral("settings.section.data_region"), QStringLiteral("Data Region")), rows));

    connect(m_buttons, &QButtonGroup::idClicked, this, [this](int index) {
        if (index < 0 || index >= m_options.size())
            return;
        SettingsDraft draft = m_model.draft();
        draft.dataRegion = m_options[index].code;
        m_model.setDraft(draft);
    });
    connect(&m_model, &SettingsViewModel::settingsChanged, this, &SettingsRegionPane::showOptions);
    connect(&m_model, &SettingsViewModel::draftChanged, this, &SettingsRegionPane::showDraft);
    showOptions();
}

QList<QRadioButton *> SettingsRegionPane::choices() const
{
    QList<QRadioButton *> buttons;
    for (QAbstractButton *button : m_buttons->buttons())
        buttons.append(static_cast<QRadioButton *>(button));
    return buttons;
}

void SettingsRegionPane::showOptions()
{
    const QList<SettingsPickerOption> options = m_model.regionOptions();
    if (options != m_options) {
        // Rebuilt only when the service offers other regions, never while the user picks.
        for (QAbstractButton *button : m_buttons->buttons()) {
            m_buttons->removeButton(button);
            button->deleteLater();
        }
        m_options = options;
        for (int index = 0; index < m_options.size(); ++index) {
            auto *button = new QRadioButton(m_options[index].label, m_group);
            button->setObjectName(QStringLiteral("settingsRegion_") + m_options[index].code);
            button->setFont(settingsfonts::system13());
            m_buttons->addButton(button, index);
            m_groupLayout->addWidget(button);
        }
    }
    showDraft();
}

void SettingsRegionPane::showDraft()
{
    for (int index = 0; index < m_options.size(); ++index)
        if (m_options[index].code == m_model.draft().dataRegion) {
            m_buttons->button(index)->setChecked(true);
            return;
        }
    // A region the choices lack selects none of them.
    m_buttons->setExclusive(false);
    for (QAbstractButton *button : m_buttons->buttons())
        button->setChecked(false);
    m_buttons->setExclusive(true);
}

} // namespace quendel
