#pragma once

#include <QScrollArea>

namespace quendel {

/// The body of a sheet between its heading and its actions: it asks for its content's whole height,
/// so the sheet takes its content's size, and scrolls it vertically only where the screen caps the
/// sheet. The heading and the actions stay outside it, in reach. It is no Tab stop of its own;
/// its content's controls are, and each is scrolled into view as it takes the focus.
class SheetBodyScrollArea : public QScrollArea {
    Q_OBJECT
public:
    /// Takes `content`, laid out to the area's width.
    explicit SheetBodyScrollArea(QWidget *content, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

} // namespace quendel
