#include "calendar/calendarpanelsection.h"

#include "ui/design/theme.h"
#include "ui/design/workspacesurface.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quendel {

namespace {

/// Holds the section's content and draws the card surface behind it, at its size.
class SectionCard : public QWidget {
public:
    explicit SectionCard(QWidget *content, QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        WorkspaceSurface::paintSurface(painter, QRectF(rect()), 12);
    }
};

} // namespace

CalendarPanelSection::CalendarPanelSection(const QString &title, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_content(content)
{
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Theme::uiFont(12, QFont::Medium));
    // The theme's palette carries the secondary text colour as the placeholder colour.
    m_title->setForegroundRole(QPalette::PlaceholderText);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_title);
    layout->addWidget(new SectionCard(content, this));
}

} // namespace quendel
