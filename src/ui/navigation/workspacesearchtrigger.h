#pragma once

#include <QAbstractButton>

namespace quendel {

/// The "Search anything" trigger that opens the command palette: a magnifying glass (15), the
/// text (13) taking the free width, and the palette's shortcut as the desktop writes it ("Ctrl+K",
/// 12), in the secondary text colour, 12 from either side, 36 high, on a filled rounded rectangle
/// (radius 8) that is clickable all over.
class WorkspaceSearchTrigger : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int fixedHeight = 36;

    explicit WorkspaceSearchTrigger(QWidget *parent = nullptr);

    /// The shortcut's text, e.g. "Ctrl+K".
    QString shortcutText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quendel
