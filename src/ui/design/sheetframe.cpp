#include "ui/design/sheetframe.h"

#include "platform/windowplacement.h"
#include "ui/design/focusring.h"
#include "ui/design/frameonscreen.h"
#include "ui/design/readingordertabbing.h"
#include "ui/design/roundedwindowshape.h"
#include "ui/design/theme.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>
#include <utility>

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
            rememberOpener();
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
        } else if (event->type() == QEvent::Hide && !event->spontaneous()) {
            returnFocus();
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

void SheetFrame::rememberOpener()
{
    m_openerChain.clear();
    m_openerAt = -1;
    QWidget *parent = m_sheet.parentWidget();
    if (!parent)
        return;
    QWidget *window = parent->window();
    // A click opens a sheet from a button that may take no focus from it (a tool button).
    QWidget *opener = FocusRing::keyboardMode() ? nullptr : FocusRing::lastPressed();
    if (opener && (opener->window() != window || !(opener->focusPolicy() & Qt::TabFocus)))
        opener = nullptr;
    if (!opener)
        opener = QApplication::focusWidget();
    if (!opener || opener->window() != window)
        opener = window->focusWidget();
    if (!opener)
        return;
    const QList<QWidget *> chain = ReadingOrderTabbing::chain(window);
    for (QWidget *each : chain)
        m_openerChain.append(each);
    // The focus may sit inside a widget Tab visits as one (a proxy's target).
    for (QWidget *holder = opener; holder && m_openerAt < 0; holder = holder->parentWidget())
        m_openerAt = chain.indexOf(holder);
    if (m_openerAt < 0) {
        m_openerChain.prepend(opener);
        m_openerAt = 0;
    }
}

void SheetFrame::returnFocus()
{
    const QList<QPointer<QWidget>> chain = std::exchange(m_openerChain, {});
    const qsizetype at = std::exchange(m_openerAt, -1);
    if (at < 0)
        return;
    const auto usable = [](const QWidget *widget) {
        return widget && widget->isVisible() && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus;
    };
    // The opener, else its neighbours in Tab order, the nearer first, the one after it before the
    // one before it at equal distance.
    for (qsizetype distance = 0; distance < chain.size(); ++distance) {
        for (const qsizetype index : {at + distance, at - distance}) {
            if (index < 0 || index >= chain.size() || !usable(chain[index]))
                continue;
            // Set while its window is still inactive, the focus waits there for the window's return.
            chain[index]->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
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
