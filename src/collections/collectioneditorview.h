#pragma once

#include "collections/collectioneditordraft.h"

#include <QDialog>
#include <QList>
#include <optional>

class QLabel;
class QScrollArea;
class QLineEdit;
class QPushButton;

namespace quendel {

class CollectionEditorTile;
class CollectionEditorTileGrid;
class CollectionsViewModel;

/// The collection editor sheet, 420 wide: a name, an icon from a grid of 32 and a colour from
/// a grid of 16, saved through the collections model ("Create Collection" for a new one, "Edit
/// Collection" for an existing one). It closes itself only when the save succeeded; a refused or
/// failed save keeps it open under the model's banner until the next edit or save. Cancel and the close button send nothing.
/// Main thread.
class CollectionEditorView : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 420;
    static constexpr int columns = 8;

    /// `model` must outlive the sheet.
    CollectionEditorView(const CollectionEditorDraft &draft, CollectionsViewModel &model, QWidget *parent = nullptr);

    const CollectionEditorDraft &draft() const { return m_draft; }
    const QString &chosenIcon() const { return m_icon; }
    const QString &chosenColor() const { return m_color; }

    QLineEdit *nameField() const { return m_name; }
    /// The fields between the heading and the buttons, scrolled where the screen is too short for them.
    QScrollArea *body() const { return m_body; }
    CollectionEditorTileGrid *iconGrid() const { return m_iconGrid; }
    CollectionEditorTileGrid *colorGrid() const { return m_colorGrid; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *closeButton() const { return m_close; }
    QLabel *bannerLabel() const { return m_banner; }
    const QList<CollectionEditorTile *> &iconTiles() const;
    const QList<CollectionEditorTile *> &colorTiles() const;

    /// Save: passes the name, icon and colour to the model and closes on success.
    void startSave();

private:
    void clearError();
    void refresh();

    CollectionEditorDraft m_draft;
    CollectionsViewModel &m_model;
    QString m_icon;
    QString m_color;
    QLabel *m_banner = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    QScrollArea *m_body = nullptr;
    CollectionEditorTileGrid *m_iconGrid = nullptr;
    CollectionEditorTileGrid *m_colorGrid = nullptr;
    /// The last refusal or failure, shown until the next edit or save.
    std::optional<QString> m_error;
};

} // namespace quendel
