/*
 * Lays tiles out in rows and keeps the choice and the keyboard focus together. Clicks and arrow
 * keys both end in `chooseByUser`, which marks the tile through `choose` and then emits `chosen`.
 * `choose` alone emits nothing, so the owner can set a value without hearing it back. Arrow keys
 * arrive through an event filter on the tiles, as the focus is on a tile and not on the grid.
 */
#include "collections/collectioneditortilegrid.h"

#include "collections/collectioneditortile.h"

#include <QGridLayout>
#include <QKeyEvent>

namespace quendel {

CollectionEditorTileGrid::CollectionEditorTileGrid(const QList<CollectionEditorTile *> &tiles, int columns,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_tiles(tiles)
    , m_columns(columns)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->setAlignment(Qt::AlignHCenter);
    for (qsizetype index = 0; index < m_tiles.size(); ++index) {
        CollectionEditorTile *tile = m_tiles[index];
        // Tiles fill row by row: with 8 columns, index 10 lands in row 1, column 2.
        grid->addWidget(tile, int(index / columns), int(index % columns));
        tile->installEventFilter(this);
        connect(tile, &QAbstractButton::clicked, this, [this, index] { chooseByUser(index, false); });
    }
    // Sets the focus policies from the start, before the owner has given a value.
    choose({});
}

void CollectionEditorTileGrid::choose(const QString &value)
{
    bool any = false;
    for (CollectionEditorTile *tile : std::as_const(m_tiles)) {
        const bool isChosen = tile->value() == value;
        any = any || isChosen;
        tile->setChosen(isChosen);
        // Only the chosen tile is in the Tab chain; the others take the focus only by click.
        tile->setFocusPolicy(isChosen ? Qt::StrongFocus : Qt::ClickFocus);
    }
    // A value the grid does not offer still leaves the grid reachable.
    if (!any && !m_tiles.isEmpty())
        m_tiles.first()->setFocusPolicy(Qt::StrongFocus);
}

void CollectionEditorTileGrid::chooseByUser(qsizetype index, bool focus)
{
    CollectionEditorTile *tile = m_tiles[index];
    choose(tile->value());
    if (focus)
        tile->setFocus(Qt::OtherFocusReason);
    // Emitted last, so a listener finds the marks and the focus already moved.
    Q_EMIT chosen(tile->value());
}

bool CollectionEditorTileGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const qsizetype index = m_tiles.indexOf(static_cast<CollectionEditorTile *>(watched));
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Arrow keys can carry the keypad modifier, so it is let through; with Shift, Ctrl or Alt the
    // key is left to the tile.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QWidget::eventFilter(watched, event);
    const qsizetype count = m_tiles.size();
    const qsizetype column = index % m_columns;
    // A move off the grid keeps the index. With 10 tiles in 4 columns, Down from 5 gives 9, but
    // from 7 it would give 11 and stays at 7; Right from 7 stays too, as column 3 is the last.
    qsizetype target = index;
    switch (key->key()) {
    case Qt::Key_Left:
        target = column > 0 ? index - 1 : index;
        break;
    case Qt::Key_Right:
        target = column < m_columns - 1 && index + 1 < count ? index + 1 : index;
        break;
    case Qt::Key_Up:
        target = index >= m_columns ? index - m_columns : index;
        break;
    case Qt::Key_Down:
        target = index + m_columns < count ? index + m_columns : index;
        break;
    default:
        // Other keys go on to the tile, so Space still clicks it and Tab still leaves the grid.
        return QWidget::eventFilter(watched, event);
    }
    if (target != index)
        chooseByUser(target, true);
    // Consumed even when the choice stays, since the button's own arrow key handling would
    // otherwise move the focus without the choice.
    return true;
}

} // namespace quendel
