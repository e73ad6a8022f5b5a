#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

namespace quendel {

class SettingsWindowFrame;

/// The borderless, see-through top-level window of the settings: only the rounded panel of its
/// frame is drawn (without a compositor the window takes the panel's shape). Closing hides it; the
/// window object is kept and shown again. Its place is remembered in the settings under
/// "QuendelSettings"; it always fits the screen's available area, with its header clear of the
/// floating panels (the recording controls), whether shown before it opens or while it is open.
/// Escape closes it; with unsaved edits the content is asked first.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString geometryKey = QStringLiteral("QuendelSettings");

    explicit SettingsWindow(QWidget *parent = nullptr);

    /// Replaces the content (the earlier one is deleted) and sizes the window to fit it.
    void setContent(QWidget *content);
    QWidget *content() const;
    SettingsWindowFrame *frame() const { return m_frame; }

    /// Puts the window where it was last left, or centres it on its screen when nothing was saved.
    void restoreOrCenter();

    /// The place and size the window takes in `available` when it wants `wanted` and needs at least
    /// `minimum`: inside the area, its header below the `floating` panels it would lie under where the
    /// area leaves room for that, its top-left corner always on screen.
    static QRect fittedGeometry(QRect wanted, QSize minimum, const QRect &available, const QList<QRect> &floating);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void saveGeometryToSettings();
    void keepClearOfFloatingPanels();
    void updateShape();

    SettingsWindowFrame *m_frame = nullptr;
    bool m_restoring = false;
    bool m_closeApproved = false;
};

} // namespace quendel
