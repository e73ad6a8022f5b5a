/*
 * Lays out one row from left to right in reading order: symbol, texts, accessory, leaving out the
 * parts that are not given. The texts use a private label that cuts its text again on each resize,
 * so a long title gives way to the accessory instead of pushing it out.
 */
#include "settings/settingscompactlistrow.h"

#include "settings/settingsfonts.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "ui/design/plaintext.h"
#include "ui/design/themefollowing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quendel {

namespace {

// One line, cut with an ellipsis where the label is too narrow.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(QString text, Qt::TextElideMode mode, QWidget *parent)
        : QLabel(parent), m_full(std::move(text)), m_mode(mode)
    {
        // A `QLabel` does not by itself shrink below its text; this explicit minimum lets the
        // layout make it narrower.
        setMinimumWidth(1);
        setToolTip(plainRichText(m_full));
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Cuts from the full text, not from the one on display, so the lost characters return when
        // the row widens.
        setText(fontMetrics().elidedText(m_full, m_mode, width()));
    }
    // Measures the full text. The base hint would follow the cut text, and a label once narrowed
    // would no longer ask for its room back.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_full), QLabel::sizeHint().height()}; }

private:
    QString m_full;
    Qt::TextElideMode m_mode;
};

} // namespace

SettingsCompactListRow::SettingsCompactListRow(const QString &title, const std::optional<QString> &subtitle,
                                               const std::optional<QString> &systemImage, QWidget *accessory,
                                               QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(14);
    setMinimumHeight(44);
    if (systemImage) {
        m_symbol = new QLabel(this);
        m_symbol->setFixedWidth(22);
        m_symbol->setAlignment(Qt::AlignCenter);
        showThemedSymbol(m_symbol, *systemImage, palette::workspaceSecondaryTextColor, 16);
        layout->addWidget(m_symbol);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleLabel = new ElidedLabel(title, Qt::ElideRight, this);
    titleLabel->setFont(settingsfonts::system13Medium());
    texts->addWidget(titleLabel);
    // An empty subtitle counts as none, so it leaves no blank line under the title.
    if (subtitle && !subtitle->isEmpty()) {
        // Cutting in the middle keeps both the beginning and the end of the subtitle readable.
        m_subtitle = new ElidedLabel(*subtitle, Qt::ElideMiddle, this);
        m_subtitle->setFont(settingsfonts::system12());
        setThemedPaletteColor(m_subtitle, QPalette::WindowText, palette::workspaceSecondaryTextColor);
        texts->addWidget(m_subtitle);
    }
    layout->addLayout(texts, 1);
    // The row becomes the accessory's parent and so deletes it; null simply leaves the trailing
    // side empty.
    if (accessory) {
        accessory->setParent(this);
        layout->addWidget(accessory, 0, Qt::AlignVCenter);
    }
}

} // namespace quendel
