#include "collections/collectioneditorview.h"

#include "collections/collectionsviewmodel.h"
#include "core/localizedtext.h"
#include "ui/design/textcolor.h"
#include "ui/design/plaintext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QCoro/QCoroTask>

namespace quendel {

CollectionEditorView::CollectionEditorView(const CollectionEditorDraft &draft, CollectionsViewModel &model,
                                           QWidget *parent)
    : QDialog(parent)
    , m_draft(draft)
    , m_model(model)
{
    setObjectName(QStringLiteral("CollectionEditorView"));
    const bool creating = !draft.collection.has_value();
    const QString title = creating
        ? localizedText(QStringLiteral("collection.editor.create_title"), QStringLiteral("Create Collection"))
        : localizedText(QStringLiteral("collection.editor.edit_title"), QStringLiteral("Edit Collection"));
    setWindowTitle(title);
    setFixedWidth(420);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(18);
    auto *heading = new QLabel(title);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    stack->addWidget(heading);

    m_banner = plainLabel();
    m_banner->setObjectName(QStringLiteral("collectionEditorBanner"));
    m_banner->setWordWrap(true);
    setTextColor(m_banner, QColor(0xD9, 0x2D, 0x20));
    QFont bannerFont = m_banner->font();
    bannerFont.setWeight(QFont::DemiBold);
    m_banner->setFont(bannerFont);
    stack->addWidget(m_banner);

    auto *nameSection = new QVBoxLayout;
    nameSection->setSpacing(8);
    auto *caption = new QLabel(localizedText(QStringLiteral("collection.editor.name"), QStringLiteral("Name")));
    caption->setEnabled(false);
    nameSection->addWidget(caption);
    m_name = new QLineEdit(draft.collection ? draft.collection->name : QString());
    m_name->setPlaceholderText(
        localizedText(QStringLiteral("collection.editor.name_placeholder"), QStringLiteral("Collection name")));
    m_name->setReadOnly(!creating);
    nameSection->addWidget(m_name);
    stack->addLayout(nameSection);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(localizedText(QStringLiteral("common.cancel"), QStringLiteral("Cancel")));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    m_save = new QPushButton(localizedText(QStringLiteral("common.save"), QStringLiteral("Save")));
    m_save->setDefault(true);
    m_save->setVisible(creating);
    connect(m_save, &QPushButton::clicked, this, &CollectionEditorView::startSave);
    buttons->addWidget(m_save);
    stack->addLayout(buttons);

    connect(m_name, &QLineEdit::textChanged, this, &CollectionEditorView::refresh);
    connect(m_name, &QLineEdit::returnPressed, this, &CollectionEditorView::startSave);
    connect(&m_model, &CollectionsViewModel::isSavingChanged, this, &CollectionEditorView::refresh);
    connect(&m_model, &CollectionsViewModel::bannerMessageChanged, this, &CollectionEditorView::refresh);
    refresh();
}

void CollectionEditorView::startSave()
{
    if (m_draft.collection || m_model.isSaving() || m_name->text().trimmed().isEmpty())
        return;
    QPointer<CollectionEditorView> self(this);
    auto saving = m_model.create(m_name->text());
    QCoro::connect(std::move(saving), this, [self](bool saved) {
        if (saved && self)
            self->accept();
    });
}

void CollectionEditorView::refresh()
{
    m_save->setEnabled(!m_model.isSaving() && !m_name->text().trimmed().isEmpty());
    const std::optional<QString> &banner = m_model.bannerMessage();
    m_banner->setText(banner.value_or(QString()));
    m_banner->setVisible(banner.has_value());
}

} // namespace quendel
