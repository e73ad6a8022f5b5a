/*
 * Pairs a frameless line edit with a parent widget that draws the frame around it. The edit
 * reports focus changes by signal; the parent stores the last one and repaints, so the border
 * follows the edit's focus although the parent itself never takes it. On first showing, the edit
 * also takes the focus and selects its text, which needs it visible and enabled.
 */
#include "transcripts/librarypanel/renamenamefield.h"

#include "ui/design/focusring.h"
#include "ui/design/theme.h"
#include "ui/design/textcolor.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace quendel {

RenameSelectedTextField::RenameSelectedTextField(QWidget *parent)
    : QLineEdit(parent)
{
}

void RenameSelectedTextField::showEvent(QShowEvent *event)
{
    QLineEdit::showEvent(event);
    if (m_didSelectInitialName)
        return;
    // Waits for the event loop, so the focus is set after the showing is done. With the edit as
    // context, the call is dropped if the edit is deleted first.
    QTimer::singleShot(0, this, [this] {
        // Checked again because hiding and showing within one turn queues two calls, and the
        // second must not select again. A call that finds the edit hidden or disabled leaves the
        // flag unset, so the next showing tries anew.
        if (m_didSelectInitialName || !isVisible() || !isEnabled())
            return;
        m_didSelectInitialName = true;
        setFocus(Qt::OtherFocusReason);
        selectAll();
    });
}

void RenameSelectedTextField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    Q_EMIT focusChanged(true);
}

void RenameSelectedTextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    Q_EMIT focusChanged(false);
}

RenameNameField::RenameNameField(const QString &label, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("renameNameField"));
    m_field = new RenameSelectedTextField(this);
    m_field->setObjectName(QStringLiteral("renameNameEdit"));
    m_field->setFrame(false);
    m_field->setFont(Theme::uiFont(16));
    m_field->setFixedHeight(24);
    m_field->setPlaceholderText(label);
    m_field->setAccessibleName(label);
    m_field->setText(text);
    setClearBackground(m_field);
    // Ignores the width hint of the edit, so the sheet's layout alone decides how wide the field
    // is; with the 12 margins the frame stands 48 high.
    m_field->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The frame's accent edge is the field's one focus mark: the keyboard's ring draws none inside it.
    m_field->setProperty(FocusRing::ownRingProperty, true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_field);
    connect(m_field, &RenameSelectedTextField::focusChanged, this, [this](bool focused) {
        m_focused = focused;
        update();
    });
}

void RenameNameField::paintEvent(QPaintEvent *)
{
    auto &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal line = m_focused ? 2.0 : 1.0;
    QPainterPath shape;
    // Insets by half the pen's width, so the border stays inside the widget at both widths: 1 when
    // focused, 0.5 otherwise.
    shape.addRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 10, 10);
    QColor fill = palette().color(QPalette::Base);
    fill.setAlphaF(0.3f);
    painter.fillPath(shape, fill);
    painter.strokePath(shape, QPen(m_focused ? theme.color(palette::workspaceAccentColor) : theme.systemPrimary(0.2), line));
}

} // namespace quendel
