#include "ui/navigation/libraryoverlay.h"

#include "ui/design/theme.h"
#include "ui/navigation/navigationcolors.h"
#include "ui/navigation/workspacelibrarypresentation.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace quendel {
namespace {

constexpr int shadowRadius = 12;
constexpr int shadowOffset = 6;

/// The panel's own fill and trailing edge line.
class PanelFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const Theme &theme = Theme::shared();
        painter.fillRect(rect(), theme.color(navigationcolors::railBackgroundColor));
        painter.fillRect(QRect(width() - 1, 0, 1, height()), theme.color(palette::workspacePrimaryTextColor, 0.1));
    }
};

} // namespace

LibraryOverlay::LibraryOverlay(WorkspaceLibraryPresentation &library, std::function<QWidget *()> buildPanelContent,
                               QWidget *parent)
    : QWidget(parent)
    , m_library(library)
    , m_buildPanelContent(std::move(buildPanelContent))
{
    setObjectName(QStringLiteral("libraryOverlay"));
    m_panel = new PanelFrame(this);
    m_panel->setObjectName(QStringLiteral("libraryPanel"));
    m_panel->setAttribute(Qt::WA_Hover);
    m_panel->installEventFilter(this);
    auto *panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 1, 0);
    m_opacity = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(m_opacity);

    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { setProgress(value.toReal()); });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        if (!m_library.isPresented())
            hide();
    });
    connect(&m_library, &WorkspaceLibraryPresentation::isPresentedChanged, this, &LibraryOverlay::presentationChanged);
    qApp->installEventFilter(this);
    setProgress(0);
    hide();
}

LibraryOverlay::~LibraryOverlay()
{
    qApp->removeEventFilter(this);
}

int LibraryOverlay::animationDuration() const
{
    return Theme::shared().reduceMotion() ? 120 : 200;
}

void LibraryOverlay::presentationChanged(bool presented)
{
    if (presented && !m_content) {
        m_content = m_buildPanelContent();
        m_content->setParent(m_panel);
        m_panel->layout()->addWidget(m_content);
    }
    setAttribute(Qt::WA_TransparentForMouseEvents, !presented);
    m_animation.stop();
    m_animation.setDuration(animationDuration());
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(presented ? 1.0 : 0.0);
    if (presented) {
        show();
        raise();
    }
    m_animation.start();
}

void LibraryOverlay::setProgress(qreal progress)
{
    m_progress = progress;
    m_opacity->setOpacity(progress);
    placePanel();
}

void LibraryOverlay::placePanel()
{
    const bool slide = !Theme::shared().reduceMotion();
    const int offset = slide ? qRound(-slideDistance * (1.0 - m_progress)) : 0;
    m_panel->setGeometry(offset, 0, 320, height());
    update();
}

void LibraryOverlay::resizeEvent(QResizeEvent *)
{
    placePanel();
}

void LibraryOverlay::paintEvent(QPaintEvent *)
{
    // The panel's shadow (black at 16 %, radius 12, 6 to the right), drawn on the layer beside it.
    QPainter painter(this);
    const QRect edge = m_panel->geometry();
    QLinearGradient shade(edge.right() + 1, 0, edge.right() + 1 + shadowOffset + shadowRadius, 0);
    shade.setColorAt(0, QColor(0, 0, 0, 41));
    shade.setColorAt(1, QColor(0, 0, 0, 0));
    painter.fillRect(QRect(edge.right() + 1, 0, shadowOffset + shadowRadius, height()), shade);
}

void LibraryOverlay::mousePressEvent(QMouseEvent *event)
{
    // The tap catcher: the click closes the panel and goes no further.
    event->accept();
    m_library.close();
}

bool LibraryOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel) {
        if (event->type() == QEvent::Enter)
            m_library.setPanelHovered(true);
        else if (event->type() == QEvent::Leave)
            m_library.setPanelHovered(false);
    }
    if (event->type() == QEvent::MouseButtonPress && m_library.isPresented()) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // A click on a control of the panel acts on the control and also pins the panel.
        if (widget && (widget == m_panel || m_panel->isAncestorOf(widget)))
            m_library.pin();
    }
    return false;
}

} // namespace quendel
