/*
 * Builds the settings chrome as a fixed-height header above a slot for one content widget, and
 * paints the panel behind both. The close button and the shortcut both end in closeRequested; the
 * frame does not close anything itself, so its owner must act on the signal. A theme change
 * triggers a repaint, which looks up the colours again.
 */
#include "settings/settingswindowframe.h"

#include "core/localizedtext.h"
#include "settings/settingswindowclosebutton.h"
#include "settings/settingswindowcolors.h"
#include "settings/settingswindowdragregion.h"
#include "settings/settingswindowedge.h"
#include "ui/design/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

namespace quendel {

SettingsWindowFrame::SettingsWindowFrame(QWidget *parent)
    : QWidget(parent)
{
    auto *header = new QWidget(this);
    header->setFixedHeight(headerHeight);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(12, 0, 12, 0);
    headerLayout->setSpacing(8);
    // Stretch 1 gives the drag region all the width the close button leaves.
    headerLayout->addWidget(new SettingsWindowDragRegion(title(), header), 1);
    auto *closeButton = new SettingsWindowCloseButton(header);
    headerLayout->addWidget(closeButton, 0, Qt::AlignVCenter);
    connect(closeButton, &QAbstractButton::clicked, this, &SettingsWindowFrame::closeRequested);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);

    auto *closeShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    // Works while the focus is anywhere in the same window, not just on the frame.
    closeShortcut->setContext(Qt::WindowShortcut);
    connect(closeShortcut, &QShortcut::activated, this, &SettingsWindowFrame::closeRequested);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // Parented to the frame, which deletes it, and kept out of the layout because it must overlap
    // the header and the content.
    new SettingsWindowEdge(*this, cornerRadius);
}

QString SettingsWindowFrame::title() const
{
    return localizedText(QStringLiteral("settings.title"), QStringLiteral("Settings"));
}

void SettingsWindowFrame::setContent(QWidget *content)
{
    // The old widget is deleted before the new one is stored, so the current content must not be
    // passed in again. Null leaves only the header. The QPointer also turns null when the content
    // is deleted elsewhere, so nothing is deleted twice.
    delete m_content;
    m_content = content;
    // The cast relies on the constructor having installed a QVBoxLayout. Adding the widget makes
    // the frame its parent.
    if (content)
        static_cast<QVBoxLayout *>(layout())->addWidget(content, 1);
}

void SettingsWindowFrame::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(panel, theme.color(settingswindowcolors::panelBackground));
    painter.save();
    // The header fill is a plain rectangle; the clip cuts its top corners to the panel's curve.
    painter.setClipPath(panel);
    painter.fillRect(QRectF(0, 0, width(), headerHeight), theme.color(settingswindowcolors::headerBarBackground));
    painter.restore();
}

} // namespace quendel
