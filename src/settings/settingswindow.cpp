#include "settings/settingswindow.h"

#include "settings/settingswindowframe.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

namespace quendel {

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
    layout()->activate();
    resize(sizeHint());
}

QWidget *SettingsWindow::content() const
{
    return m_frame->content();
}

void SettingsWindow::restoreOrCenter()
{
    m_restoring = true;
    const QByteArray saved = QSettings().value(geometryKey).toByteArray();
    const QSize fitting = size();
    if (saved.isEmpty() || !restoreGeometry(saved)) {
        const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
        move(available.center() - QPoint(fitting.width() / 2, fitting.height() / 2));
    }
    // The content decides the size; only the place comes from the saved geometry.
    resize(fitting);
    m_restoring = false;
}

void SettingsWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape reaches the window when the focused control has no use for it, as in a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}

void SettingsWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    saveGeometryToSettings();
}

void SettingsWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    saveGeometryToSettings();
}

void SettingsWindow::saveGeometryToSettings()
{
    if (!m_restoring && isVisible())
        QSettings().setValue(geometryKey, saveGeometry());
}

} // namespace quendel
