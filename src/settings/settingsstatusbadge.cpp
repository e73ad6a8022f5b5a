#include "settings/settingsstatusbadge.h"

#include "settings/settingsfonts.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace quendel {

SettingsStatusBadge::SettingsStatusBadge(QString text, QString systemImage, DynamicColor tint, QWidget *parent)
    : QWidget(parent)
    , m_systemImage(std::move(systemImage))
    , m_tint(tint)
    , m_symbol(new QLabel(this))
    , m_text(new QLabel(std::move(text), this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    layout->addWidget(m_text, 1);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    setTextFont(settingsfonts::system12());
    applyColors();
    connect(&Theme::shared(), &Theme::changed, this, &SettingsStatusBadge::applyColors);
}

void SettingsStatusBadge::setTextFont(const QFont &font)
{
    m_text->setFont(font);
    applyColors();
}

QString SettingsStatusBadge::text() const
{
    return m_text->text();
}

void SettingsStatusBadge::applyColors()
{
    const QColor color = Theme::shared().color(m_tint);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, color);
    m_text->setPalette(palette);
    const int side = QFontMetrics(m_text->font()).height();
    m_symbol->setPixmap(symbols::icon(m_systemImage, color).pixmap(QSize(side, side), devicePixelRatioF()));
}

} // namespace quendel
