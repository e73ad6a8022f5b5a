/*
 * Hosts one content widget in a frameless window. Size flows one way: a resize of the panel
 * stretches the content to its rectangle and then reshapes the window's outline, which is also
 * done on show. The native window handle decides how the always-on-top flag is changed, while
 * `windowFlags()` stays the one place it is read from.
 */
#include "recording/hud/recordinghudpanel.h"

#include "core/localizedtext.h"
#include "ui/design/roundedwindowshape.h"

#include <QWindow>

#include <algorithm>

namespace quendel {

RecordingHUDPanel::RecordingHUDPanel(bool alwaysOnTop)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    setWindowFlag(Qt::WindowStaysOnTopHint, alwaysOnTop);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_X11NetWmWindowTypeUtility);
    const QString label = localizedText(QStringLiteral("recording.hud.window"), QStringLiteral("Quendel recording controls"));
    setAccessibleName(label);
    setWindowTitle(label);
}

void RecordingHUDPanel::setContent(QWidget *content)
{
    if (content == m_content)
        return;
    // The old content may be running the handler that led here: it leaves now and dies later.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    if (!content)
        return;
    content->setParent(this);
    content->setGeometry(rect());
    // `setParent` hides a widget, so new content needs an explicit show even when the panel is
    // already on screen.
    content->show();
}

bool RecordingHUDPanel::isAlwaysOnTop() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void RecordingHUDPanel::setAlwaysOnTop(bool alwaysOnTop)
{
    if (alwaysOnTop == isAlwaysOnTop())
        return;
    // Changing the flags of a shown widget hides it; the native window takes them in place.
    if (QWindow *handle = windowHandle()) {
        handle->setFlag(Qt::WindowStaysOnTopHint, alwaysOnTop);
        // Records the handle's flags in the widget without touching the native window;
        // `isAlwaysOnTop()` would otherwise go on reporting the old value.
        overrideWindowFlags(handle->flags());
    } else {
        setWindowFlag(Qt::WindowStaysOnTopHint, alwaysOnTop);
    }
}

void RecordingHUDPanel::orderFront()
{
    show();
    raise();
}

void RecordingHUDPanel::resizeEvent(QResizeEvent *event)
{
    if (m_content)
        m_content->setGeometry(rect());
    updateShape();
    QWidget::resizeEvent(event);
}

void RecordingHUDPanel::showEvent(QShowEvent *event)
{
    updateShape();
    QWidget::showEvent(event);
}

void RecordingHUDPanel::updateShape()
{
    // Half the height caps the radius: a panel 30 high gets 15, one 36 or higher gets 18.
    applyRoundedWindowShape(*this, std::min(18.0, height() / 2.0));
}

} // namespace quendel
