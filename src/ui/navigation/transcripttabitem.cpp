#include "ui/navigation/transcripttabitem.h"

#include "core/localizedtext.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "ui/design/plaintext.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace quendel {
namespace {

constexpr int symbolSide = 16;
constexpr int symbolGap = 8;

/// The tab's own button: symbol and title, in primary colour while selected or hovered.
class TabButton : public QAbstractButton {
public:
    TabButton(QString title, QString symbol, bool selected, QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , m_title(std::move(title))
        , m_symbol(std::move(symbol))
        , m_selected(selected)
    {
        setToolTip(plainRichText(m_title));
        setAccessibleName(m_title);
        setCheckable(false);
        setCursor(Qt::PointingHandCursor);
    }

    void setHovered(bool hovered)
    {
        m_hovered = hovered;
        update();
    }

    QSize sizeHint() const override
    {
        // Sized by the medium-weight title whatever the selection, so selecting keeps the width.
        const int titleWidth = QFontMetrics(Theme::uiFont(14, QFont::Medium)).horizontalAdvance(m_title);
        return {symbolSide + symbolGap + titleWidth + 1, 40};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme &theme = Theme::shared();
        QColor colour = theme.color(m_selected || m_hovered ? palette::workspacePrimaryTextColor
                                                            : palette::workspaceSecondaryTextColor);
        if (!isEnabled())
            colour.setAlphaF(colour.alphaF() * 0.4f);
        symbols::paint(painter, QRectF(0, (height() - symbolSide) / 2.0, symbolSide, symbolSide), m_symbol, colour, 14);
        painter.setFont(Theme::uiFont(14, m_selected ? QFont::Medium : QFont::Normal));
        painter.setPen(colour);
        painter.drawText(QRect(symbolSide + symbolGap, 0, width() - symbolSide - symbolGap, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, m_title);
    }

private:
    QString m_title;
    QString m_symbol;
    bool m_selected;
    bool m_hovered = false;
};

} // namespace

TranscriptTabItem::TranscriptTabItem(QString id, QString title, QString symbol, bool selected, bool enabled,
                                     bool closable, QWidget *parent)
    : QWidget(parent)
    , m_id(std::move(id))
    , m_selected(selected)
{
    setFixedHeight(40);
    setAccessibleName(title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_button = new TabButton(title, symbol, selected);
    m_button->setEnabled(enabled);
    if (selected)
        m_button->setAccessibleDescription(localizedText(QStringLiteral("accessibility.selected"), QStringLiteral("Selected")));
    row->addWidget(m_button);
    if (closable) {
        auto *close = new QToolButton;
        close->setAutoRaise(true);
        close->setFixedSize(20, 20);
        close->setIcon(symbols::icon(QStringLiteral("xmark"), palette::workspaceSecondaryTextColor));
        close->setIconSize(QSize(10, 10));
        const QString label = localizedText(QStringLiteral("Close"), QStringLiteral("Close")) + QStringLiteral(": ") + title;
        close->setToolTip(plainRichText(label));
        close->setAccessibleName(label);
        m_close = close;
        row->addWidget(close);
    }
}

void TranscriptTabItem::setHovered(bool hovered)
{
    static_cast<TabButton *>(m_button)->setHovered(hovered);
}

void TranscriptTabItem::paintEvent(QPaintEvent *)
{
    if (!m_selected)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath underline;
    underline.addRoundedRect(QRectF(0, height() - 2, width(), 2), 1, 1);
    painter.fillPath(underline, Theme::shared().color(palette::workspaceAccentColor));
}

void TranscriptTabItem::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    Q_EMIT hoverChanged(m_id, true);
}

void TranscriptTabItem::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    Q_EMIT hoverChanged(m_id, false);
}

} // namespace quendel
