#pragma once

#include <QList>
#include <QWidget>

namespace quendel {

class CollectionEditorTile;

/// One grid of the collection editor (icons or colours): its tiles in rows of `columns`, one of them
/// chosen. The grid is a single Tab stop, the chosen tile; the arrow keys move the choice by column
/// (Left, Right) and by row (Up, Down), and a click chooses the tile clicked.
class CollectionEditorTileGrid : public QWidget {
    Q_OBJECT
public:
    /// Takes `tiles` as children.
    CollectionEditorTileGrid(const QList<CollectionEditorTile *> &tiles, int columns, QWidget *parent = nullptr);

    const QList<CollectionEditorTile *> &tiles() const { return m_tiles; }
    /// Marks the tile whose value is `value` as chosen (none when no tile has it).
    void choose(const QString &value);

Q_SIGNALS:
    /// The user chose the tile of `value`, by click or by arrow key.
    void chosen(const QString &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void chooseByUser(qsizetype index, bool focus);

    QList<CollectionEditorTile *> m_tiles;
    int m_columns;
};

} // namespace quendel
