#include "settings/settingsprofilesummary.h"

#include "settings/settingsfonts.h"
#include "settings/settingstab.h"
#include "ui/account/profileimageview.h"
#include "ui/design/theme.h"
#include "ui/design/plaintext.h"
#include "ui/design/themefollowing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quendel {

QString SettingsProfileSummary::displayName(const SettingsProfile &profile)
{
    QStringList parts;
    for (const QString &name : {profile.firstName, profile.lastName}) {
        if (!name.isEmpty())
            parts.append(name);
    }
    const QString joined = parts.join(QLatin1Char(' '));
    return joined.isEmpty() ? settingstab::title(SettingsTab::Account) : joined;
}

QString SettingsProfileSummary::initials(const SettingsProfile &profile)
{
    QString result;
    for (const QString &name : {profile.firstName, profile.lastName}) {
        if (!name.isEmpty())
            result += name.front();
    }
    return result;
}

SettingsProfileSummary::SettingsProfileSummary(const SettingsProfile &profile, ImageCache *cache, QWidget *parent)
    : QWidget(parent)
    , m_picture(new ProfileImageView(48, this, cache))
    , m_name(plainLabel(displayName(profile), this))
{
    m_picture->setInitials(initials(profile));
    if (profile.photoUrl)
        m_picture->setUrl(*profile.photoUrl);
    m_name->setFont(Theme::uiFont(17, QFont::DemiBold));
    m_name->setWordWrap(true);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(m_name);
    if (profile.email && !profile.email->isEmpty()) {
        m_email = plainLabel({}, this);
        m_email->setFont(settingsfonts::system13());
        m_email->setText(m_email->fontMetrics().elidedText(*profile.email, Qt::ElideMiddle, 400));
        m_email->setToolTip(plainRichText(*profile.email));
        setThemedPaletteColor(m_email, QPalette::WindowText, palette::workspaceSecondaryTextColor);
        texts->addWidget(m_email);
    }
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(16);
    layout->addWidget(m_picture, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
}

} // namespace quendel
