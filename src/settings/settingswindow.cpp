#include "settings/settingswindow.h"

#include "settings/quendelsettingsview.h"
#include "settings/settingswindowframe.h"
#include "ui/design/roundedwindowshape.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace quendel {

namespace {

// Room kept between the window and the screen's edges, and below a floating panel.
constexpr int screenMargin = 8;

// The floating tool windows shown now (the recording controls), in global coordinates.
QList<QRect> floatingPanels(const QWidget *self)
{
    QList<QRect> panels;
    for (const QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window != self->windowHandle() && window->type() == Qt::Tool)
            panels << window->frameGeometry();
    }
    return panels;
}

} // namespace

SettingsWindow::SettingsWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_frame(new SettingsWindowFrame(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(m_frame->title());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    connect(m_frame, &SettingsWindowFrame::closeRequested, this, &QWidget::close);
}

void SettingsWindow::setContent(QWidget *content)
{
    m_frame->setContent(content);
    if (auto *view = qobject_cast<QuendelSettingsView *>(content))
        connect(view, &QuendelSettingsView::closeApproved, this, [this] {
            m_closeApproved = true;
            close();
            m_closeApproved = false;
        });
    layout()->activate();
    resize(sizeHint());
}

QWidget *SettingsWindow::content() const
{
    return m_frame->content();
}

QRect SettingsWindow::fittedGeometry(QRect wanted, QSize minimum, const QRect &available, const QList<QRect> &floating)
{
    const QRect room = available.adjusted(screenMargin, screenMargin, -screenMargin, -screenMargin);
    wanted.setWidth(std::max(minimum.width(), std::min(wanted.width(), room.width())));
    wanted.setHeight(std::max(minimum.height(), std::min(wanted.height(), room.height())));
    // The header goes below a floating panel it would lie under, shrinking the window if it must.
    for (const QRect &panel : floating) {
        const QRect header(wanted.left(), wanted.top(), wanted.width(), SettingsWindowFrame::headerHeight);
        if (!panel.intersects(header))
            continue;
        const int top = panel.bottom() + 1 + screenMargin;
        // Where no room is left below the panel, the window keeps the top; its title and close
        // button at the ends of the header stay clear of a panel centred above it.
        if (room.bottom() + 1 - top >= minimum.height()) {
            wanted.moveTop(top);
            wanted.setHeight(std::min(wanted.height(), room.bottom() + 1 - top));
        }
    }
    wanted.moveLeft(std::max(room.left(), std::min(wanted.left(), room.right() + 1 - wanted.width())));
    wanted.moveTop(std::max(room.top(), std::min(wanted.top(), room.bottom() + 1 - wanted.height())));
    return wanted;
}

void SettingsWindow::restoreOrCenter()
{
    m_restoring = true;
    const QByteArray saved = QSettings().value(geometryKey).toByteArray();
    // The frame's layout may offer less than its content asks for; the content's own size comes first.
    const QSize contentHint = content() ? content()->sizeHint() : QSize();
    const QSize wanted = sizeHint()
                             .expandedTo(QSize(contentHint.width(), contentHint.height() + SettingsWindowFrame::headerHeight))
                             .expandedTo(minimumSizeHint());
    if (saved.isEmpty() || !restoreGeometry(saved)) {
        const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
        move(available.center() - QPoint(wanted.width() / 2, wanted.height() / 2));
    }
    // The content decides the size and the screen bounds it; only the place comes from the saved geometry.
    const QScreen *screen = QGuiApplication::screenAt(QRect(pos(), wanted).center());
    if (!screen)
        screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
    setGeometry(fittedGeometry(QRect(pos(), wanted), minimumSizeHint(), available, floatingPanels(this)));
    m_restoring = false;
}

void SettingsWindow::closeEvent(QCloseEvent *event)
{
    auto *view = qobject_cast<QuendelSettingsView *>(content());
    if (!m_closeApproved && view && !view->confirmClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void SettingsWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape reaches the window when the focused control has no use for it, as in a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}

void SettingsWindow::showEvent(QShowEvent *event)
{
    updateShape();
    // Floating panels shown while the window is open are watched for, to keep the header clear of them.
    qApp->installEventFilter(this);
    QWidget::showEvent(event);
}

void SettingsWindow::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

bool SettingsWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched != this && watched->isWidgetType()) {
        const auto *widget = static_cast<const QWidget *>(watched);
        // Placed once the panel has its place on screen.
        if (widget->isWindow() && widget->windowType() == Qt::Tool)
            QTimer::singleShot(0, this, &SettingsWindow::keepClearOfFloatingPanels);
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsWindow::keepClearOfFloatingPanels()
{
    if (!isVisible())
        return;
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    setGeometry(fittedGeometry(geometry(), minimumSizeHint(), screen->availableGeometry(), floatingPanels(this)));
}

void SettingsWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    saveGeometryToSettings();
}

void SettingsWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateShape();
    saveGeometryToSettings();
}

void SettingsWindow::saveGeometryToSettings()
{
    if (!m_restoring && isVisible())
        QSettings().setValue(geometryKey, saveGeometry());
}

void SettingsWindow::updateShape()
{
    applyRoundedWindowShape(*this, SettingsWindowFrame::cornerRadius);
}

} // namespace quendel
