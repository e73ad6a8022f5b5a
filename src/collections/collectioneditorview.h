#pragma once

#include "collections/collectioneditordraft.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quendel {

class CollectionsViewModel;

/// The collection editor sheet: names a new collection ("Create Collection") and creates it through
/// the collections model, closing once the service accepted it; a refused or failed create keeps it
/// open with the model's banner. For an existing collection ("Edit Collection") it shows the name
/// only: changing a collection is not offered yet. Main thread.
class CollectionEditorView : public QDialog {
    Q_OBJECT
public:
    /// `model` must outlive the sheet.
    CollectionEditorView(const CollectionEditorDraft &draft, CollectionsViewModel &model, QWidget *parent = nullptr);

    const CollectionEditorDraft &draft() const { return m_draft; }
    QLineEdit *nameField() const { return m_name; }
    QPushButton *saveButton() const { return m_save; }
    QLabel *bannerLabel() const { return m_banner; }

    /// Save (and Return in the name field): ignored while the model saves or the name is blank.
    void startSave();

private:
    void refresh();

    CollectionEditorDraft m_draft;
    CollectionsViewModel &m_model;
    QLabel *m_banner = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace quendel
