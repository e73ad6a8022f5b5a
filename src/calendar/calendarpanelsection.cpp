/*
 * Stacks a title above a card and puts the given content into the card's layout, which makes the
 * content a child of the card, deleted along with the section.
 */
#include "calendar/calendarpanelsection.h"

#include "ui/design/theme.h"
#include "ui/design/workspacesurfacecard.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quendel {

CalendarPanelSection::CalendarPanelSection(const QString &title, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_content(content)
{
    // A title with markup characters, such as "<b>", is shown as written instead of being
    // formatted.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Theme::uiFont(12, QFont::Medium));
    // The theme's palette carries the secondary text colour as the placeholder colour.
    m_title->setForegroundRole(QPalette::PlaceholderText);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_title);
    auto *card = new WorkspaceSurfaceCard(this);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(content);
    layout->addWidget(card);
}

} // namespace quendel
