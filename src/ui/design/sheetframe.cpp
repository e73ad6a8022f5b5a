#include "ui/design/sheetframe.h"

#include "ui/design/roundedwindowshape.h"
#include "ui/design/theme.h"

#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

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
    if (watched == &m_sheet) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            follow();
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
