#include "recording/hud/recordinghudpanel.h"

#include "core/localizedtext.h"

#include <QWindow>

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
    delete m_content;
    m_content = content;
    if (!content)
        return;
    content->setParent(this);
    content->setGeometry(rect());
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
    QWidget::resizeEvent(event);
}

} // namespace quendel
