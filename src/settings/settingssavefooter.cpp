#include "settings/settingssavefooter.h"

#include "core/localizedtext.h"
#include "settings/settingsfonts.h"
#include "settings/settingsstatusbadge.h"
#include "settings/settingswindowcolors.h"
#include "ui/design/activityindicator.h"
#include "ui/design/theme.h"
#include "ui/design/themefollowing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>

namespace quendel {

SettingsSaveFooter::SettingsSaveFooter(QString title, std::function<void()> action, QWidget *parent)
    : QWidget(parent)
    , m_action(std::move(action))
    , m_button(new QPushButton(this))
    , m_spinner(new ActivityIndicator(10, m_button))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(12);
    layout->addStretch(1);
    layout->addSpacing(8);
    layout->addWidget(m_button);

    auto *buttonLayout = new QHBoxLayout(m_button);
    buttonLayout->setContentsMargins(10, 0, 10, 0);
    buttonLayout->setSpacing(8);
    buttonLayout->addWidget(m_spinner, 0, Qt::AlignVCenter);
    auto *label = new QLabel(std::move(title), m_button);
    label->setFont(settingsfonts::system13Medium());
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    buttonLayout->addWidget(label);
    m_button->setMinimumWidth(buttonLayout->sizeHint().width() + 28);
    m_button->setMinimumHeight(28);
    connect(m_button, &QPushButton::clicked, this, [this]() {
        if (m_action)
            m_action();
    });

    auto *returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    returnKey->setContext(Qt::WindowShortcut);
    connect(returnKey, &QShortcut::activated, this, [this]() {
        if (m_state.isDefaultAction && m_button->isEnabled())
            m_button->click();
    });
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    setState({});
}

void SettingsSaveFooter::setState(const State &state)
{
    m_state = state;
    m_button->setEnabled(state.isEnabled && !state.isSaving);
    m_button->setDefault(state.isDefaultAction);
    m_spinner->setVisible(state.isSaving);

    delete m_status;
    m_status = nullptr;
    if (!state.isSaving && state.isEnabled) {
        auto *unsaved = new QLabel(localizedText(QStringLiteral("settings.unsaved_changes"), QStringLiteral("Unsaved changes")), this);
        unsaved->setFont(settingsfonts::system12());
        setThemedPaletteColor(unsaved, QPalette::WindowText, palette::workspaceSecondaryTextColor);
        m_status = unsaved;
    } else if (!state.isSaving && state.savedTitle) {
        m_status = new SettingsStatusBadge(*state.savedTitle, QStringLiteral("checkmark.circle"),
                                           palette::workspaceSecondaryTextColor, this);
    }
    if (m_status)
        static_cast<QHBoxLayout *>(layout())->insertWidget(0, m_status);
}

QString SettingsSaveFooter::statusText() const
{
    if (auto *label = qobject_cast<QLabel *>(m_status))
        return label->text();
    if (auto *badge = qobject_cast<SettingsStatusBadge *>(m_status))
        return badge->text();
    return {};
}

bool SettingsSaveFooter::isSpinnerShown() const
{
    return !m_spinner->isHidden();
}

void SettingsSaveFooter::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.fillRect(rect(), theme.color(settingswindowcolors::panelBackground));
    painter.fillRect(QRect(0, 0, width(), 1), theme.systemPrimary(0.1));
}

} // namespace quendel
