#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <QWindow>

class QDialog;

namespace quendel {

/// The edge of a dialog shown as a sheet of its window. A sheet carries its own heading and close
/// button, so it goes without the window manager's title bar (which would repeat both); the frame
/// rounds its corners, draws a hairline around it over whatever its content paints, and follows
/// its size. Without a title bar the user cannot move a sheet, so the frame keeps the whole sheet
/// within its screen's available area: never taller or wider, never past an edge. A window manager
/// slow to place a sheet can leave Qt with a stale idea of where it is (popups then open far from
/// their controls), so once the sheet shows, and whenever it moves, its place is read back from
/// the X server. When the sheet closes, the focus goes back to the control that held it when the
/// sheet opened (its opener), or, when that is gone, hidden or disabled, to the nearest control
/// in Tab order that is still there.
class SheetFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 10;

    /// Makes `sheet` a frameless dialog of its parent window with a frame of its own; its modality
    /// stays the caller's. Call before the sheet is first shown.
    static void attach(QDialog &sheet);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit SheetFrame(QDialog &sheet);

    void follow();
    void followPlacement();
    void keepOnScreen();
    void rememberOpener();
    void returnFocus();

    QDialog &m_sheet;
    QPointer<QWindow> m_watchedWindow;
    /// The opener's window's Tab order when the sheet opened, and the opener's place in it.
    QList<QPointer<QWidget>> m_openerChain;
    qsizetype m_openerAt = -1;
};

} // namespace quendel
