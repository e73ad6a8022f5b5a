#include "ui/design/sheetframe.h"

#include "platform/windowplacement.h"
#include "ui/design/frameonscreen.h"
#include "ui/design/roundedwindowshape.h"
#include "ui/design/theme.h"

#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

namespace quendel {

void SheetFrame::attach(QDialog &sheet)
{
    sheet.setWindowFlags((sheet.windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog | Qt::FramelessWindowHint);
    if (!sheet.findChild<SheetFrame *>(QString(), Qt::FindDirectChildrenOnly))
        new SheetFrame(sheet);
}

SheetFrame::SheetFrame(QDialog &sheet)
    : QWidget(&sheet)
    , m_sheet(sheet)
{
    setObjectName(QStringLiteral("sheetFrame"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    sheet.installEventFilter(this);
    follow();
}

bool SheetFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_sheet.windowHandle()) {
        if ((event->type() == QEvent::Expose || event->type() == QEvent::Move) && m_sheet.windowHandle()->isExposed())
            followPlacement();
    } else if (watched == &m_sheet) {
        if (event->type() == QEvent::Show) {
            // The window exists from the first show on.
            if (m_watchedWindow != m_sheet.windowHandle()) {
                m_watchedWindow = m_sheet.windowHandle();
                m_watchedWindow->installEventFilter(this);
            }
            keepOnScreen();
            follow();
        } else if (event->type() == QEvent::Resize) {
            if (m_sheet.isVisible())
                keepOnScreen();
            follow();
        } else if (event->type() == QEvent::Move && m_sheet.isVisible()) {
            keepOnScreen();
        }
        else if (event->type() == QEvent::ChildAdded)
            raise(); // above whatever the sheet's content adds later, so the edge is never covered
    }
    return QWidget::eventFilter(watched, event);
}

void SheetFrame::follow()
{
    setGeometry(m_sheet.rect());
    raise();
    applyRoundedWindowShape(m_sheet, cornerRadius);
}

void SheetFrame::followPlacement()
{
    QWindow *window = m_sheet.windowHandle();
    const std::optional<QPoint> placed = placedWindowPosition(*window);
    // Told where it already is, the window stays put and Qt maps its popups from the right place.
    if (placed && *placed != window->position())
        window->setPosition(*placed);
}

void SheetFrame::keepOnScreen()
{
    const QWidget *parent = m_sheet.parentWidget();
    const QScreen *screen = parent ? parent->screen() : m_sheet.screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // A sheet's own minimum gives way to the screen: its content scrolls, or at worst is cut.
    if (m_sheet.minimumWidth() > available.width() || m_sheet.minimumHeight() > available.height())
        m_sheet.setMinimumSize(m_sheet.minimumSize().boundedTo(available.size()));
    if (m_sheet.maximumWidth() > available.width() || m_sheet.maximumHeight() > available.height())
        m_sheet.setMaximumSize(m_sheet.maximumSize().boundedTo(available.size()));
    const QRect placed = FrameOnScreen::fitted(m_sheet.geometry(), available);
    if (placed != m_sheet.geometry())
        m_sheet.setGeometry(placed);
}

void SheetFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor edge = Theme::shared().isDark() ? QColor(Qt::white) : QColor(Qt::black);
    edge.setAlphaF(Theme::shared().isDark() ? 0.18f : 0.16f);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.strokePath(outline, QPen(edge, 1));
}

} // namespace quendel
