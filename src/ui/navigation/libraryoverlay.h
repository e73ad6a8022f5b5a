#pragma once

#include <QVariantAnimation>
#include <QWidget>
#include <functional>

class QGraphicsOpacityEffect;

namespace quendel {

class WorkspaceLibraryPresentation;

/// The layer of the navigation layout that shows the floating library panel: a clear tap catcher
/// over the whole detail, whose click closes the panel without reaching the detail, and the panel
/// itself at the leading edge. The panel reports pointer enter and leave, and a click anywhere in
/// it (its controls still act) pins it. The layer fades in with a slide of 16 over 0.2 s (a plain
/// fade of 0.12 s under reduce motion) and takes no clicks while the panel is not presented.
class LibraryOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int slideDistance = 16;

    LibraryOverlay(WorkspaceLibraryPresentation &library, std::function<QWidget *()> buildPanelContent,
                   QWidget *parent);
    ~LibraryOverlay() override;

    /// The panel's content; null until the panel was first presented.
    QWidget *panelContent() const { return m_content; }
    QWidget *panel() const { return m_panel; }
    /// 0 hidden, 1 fully shown.
    qreal progress() const { return m_progress; }
    int animationDuration() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void presentationChanged(bool presented);
    void setProgress(qreal progress);
    void placePanel();

    WorkspaceLibraryPresentation &m_library;
    std::function<QWidget *()> m_buildPanelContent;
    QWidget *m_panel = nullptr;
    QWidget *m_content = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QVariantAnimation m_animation;
    qreal m_progress = 0;
};

} // namespace quendel
