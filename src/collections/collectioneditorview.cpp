/*
 * Builds the sheet that creates or edits a collection and saves it through the view model. The
 * name lives in its line edit, while icon and colour are kept in `m_icon` and `m_color`, which the
 * grids' `chosen` signals update. Edits drop the shown error, and `refresh` brings the Save button
 * and the banner in line with the fields, the model's saving state and `m_error`. `startSave`
 * passes the values to the model and closes the sheet on success; on failure the sheet stays open
 * with the input intact.
 */
#include "collections/collectioneditorview.h"

#include "collections/collectioneditortile.h"
#include "collections/collectioneditortilegrid.h"
#include "collections/collectionicon.h"
#include "collections/collectionpalette.h"
#include "collections/collectionsviewmodel.h"
#include "core/localizedtext.h"
#include "ui/design/palette.h"
#include "ui/design/plaintext.h"
#include "ui/design/sheetbodyscrollarea.h"
#include "ui/design/symbols.h"
#include "ui/design/textcolor.h"
#include "ui/design/theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <QCoro/QCoroTask>

namespace quendel {

namespace {

// The label is made without a parent; it gets one when the layout it is put in belongs to a
// widget.
QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::uiFont(11, QFont::DemiBold));
    setTextColor(label, palette::workspaceSecondaryTextColor);
    return label;
}

// Stacks a title over its content. The returned layout has no parent yet, so the caller must add
// it to another layout, which then owns it.
QVBoxLayout *section(QLabel *title, QLayout *content, int spacing)
{
    auto *layout = new QVBoxLayout;
    layout->setSpacing(spacing);
    layout->addWidget(title);
    layout->addLayout(content);
    return layout;
}

} // namespace

// The widgets are built from top to bottom, then the signals are connected, and the starting
// values are applied last. The model is held by reference and must outlive the sheet. Without a
// collection in the draft, the choice starts at the folder icon and the slate colour.
CollectionEditorView::CollectionEditorView(const CollectionEditorDraft &draft, CollectionsViewModel &model,
                                           QWidget *parent)
    : QDialog(parent)
    , m_draft(draft)
    , m_model(model)
    , m_icon(draft.collection ? draft.collection->icon : QStringLiteral("fa-folder"))
    , m_color(draft.collection ? draft.collection->color : QStringLiteral("slate"))
{
    setObjectName(QStringLiteral("CollectionEditorView"));
    const QString title = draft.collection
        ? localizedText(QStringLiteral("collection.editor.edit_title"), QStringLiteral("Edit Collection"))
        : localizedText(QStringLiteral("collection.editor.create_title"), QStringLiteral("Create Collection"));
    setWindowTitle(title);
    setFixedWidth(sheetWidth);
    const QString cancelText = localizedText(QStringLiteral("common.cancel"), QStringLiteral("Cancel"));

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(18);

    auto *header = new QHBoxLayout;
    auto *heading = new QLabel(title);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Theme::uiFont(20, QFont::DemiBold));
    heading->setAccessibleName(title);
    header->addWidget(heading);
    header->addStretch(1);
    m_close = new QPushButton;
    m_close->setObjectName(QStringLiteral("collectionEditorClose"));
    m_close->setFlat(true);
    // Buttons in a dialog are auto-default, and one with the focus would take Return away from
    // Save; this holds for Cancel below as well.
    m_close->setAutoDefault(false);
    m_close->setIcon(symbols::icon(QStringLiteral("xmark.circle.fill"), palette::workspaceSecondaryTextColor));
    m_close->setIconSize(QSize(16, 16));
    m_close->setToolTip(cancelText);
    m_close->setAccessibleName(cancelText);
    m_close->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(m_close);
    stack->addLayout(header);

    // What lies between the heading and the buttons scrolls where the screen is too short for it
    // (a large scale on a small screen); the heading and the buttons stay in reach.
    auto *body = new QWidget;
    auto *fields = new QVBoxLayout(body);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(18);
    m_body = new SheetBodyScrollArea(body, this);
    m_body->setObjectName(QStringLiteral("collectionEditorBody"));
    // The stretch gives spare height to the body, so the header and the button row keep their own.
    stack->addWidget(m_body, 1);

    // Part of the scrolled body. `refresh` fills it and hides it while there is no error.
    m_banner = plainLabel();
    m_banner->setObjectName(QStringLiteral("collectionEditorBanner"));
    m_banner->setWordWrap(true);
    m_banner->setFont(Theme::uiFont(13, QFont::DemiBold));
    setTextColor(m_banner, QColor(0xD9, 0x2D, 0x20));
    fields->addWidget(m_banner);

    m_name = new QLineEdit(draft.collection ? draft.collection->name : QString());
    m_name->setPlaceholderText(
        localizedText(QStringLiteral("collection.editor.name_placeholder"), QStringLiteral("Collection name")));
    m_name->setAccessibleName(localizedText(QStringLiteral("collection.editor.name"), QStringLiteral("Name")));
    auto *nameRow = new QVBoxLayout;
    nameRow->addWidget(m_name);
    fields->addLayout(section(caption(localizedText(QStringLiteral("collection.editor.name"), QStringLiteral("Name"))),
                             nameRow, 8));

    // Made without a parent, as the grid takes the tiles as its children.
    QList<CollectionEditorTile *> iconTiles;
    for (const CollectionIcon &icon : CollectionIcon::all())
        iconTiles << CollectionEditorTile::icon(icon.name, icon.label(), icon.systemImageName());
    m_iconGrid = new CollectionEditorTileGrid(iconTiles, columns, this);
    m_iconGrid->setObjectName(QStringLiteral("collectionEditorIcons"));
    // Comes only from a click or an arrow key, so setting the starting icon below does not pass
    // through here.
    connect(m_iconGrid, &CollectionEditorTileGrid::chosen, this, [this](const QString &icon) {
        m_icon = icon;
        clearError();
    });
    auto *iconRow = new QVBoxLayout;
    iconRow->addWidget(m_iconGrid);
    fields->addLayout(section(caption(localizedText(QStringLiteral("collection.editor.icon"), QStringLiteral("Icon"))),
                             iconRow, 10));

    QList<CollectionEditorTile *> colorTiles;
    // The raw value is what the tile reports, what is compared with the draft's colour and what is
    // saved; the label is for the user alone.
    for (CollectionPalette color : collectionpalette::all())
        colorTiles << CollectionEditorTile::swatch(collectionpalette::rawValue(color), collectionpalette::label(color),
                                                   collectionpalette::color(color));
    m_colorGrid = new CollectionEditorTileGrid(colorTiles, columns, this);
    m_colorGrid->setObjectName(QStringLiteral("collectionEditorColors"));
    connect(m_colorGrid, &CollectionEditorTileGrid::chosen, this, [this](const QString &color) {
        m_color = color;
        clearError();
    });
    auto *colorRow = new QVBoxLayout;
    colorRow->addWidget(m_colorGrid);
    fields->addLayout(section(caption(localizedText(QStringLiteral("collection.editor.color"), QStringLiteral("Color"))),
                             colorRow, 10));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(cancelText);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_save = new QPushButton(localizedText(QStringLiteral("common.save"), QStringLiteral("Save")));
    m_save->setObjectName(QStringLiteral("PrimaryButton"));
    // Return anywhere in the sheet presses Save, which is disabled while saving or for a blank name.
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &CollectionEditorView::startSave);
    buttons->addWidget(m_save);
    stack->addLayout(buttons);

    // Connected after the field got its starting text, so filling it does not count as an edit.
    // `refresh` is called even when there is no error to clear, because Save depends on the name.
    connect(m_name, &QLineEdit::textChanged, this, [this] {
        clearError();
        refresh();
    });
    // Save is disabled while the model is saving and comes back when it ends, also when the save
    // was started elsewhere.
    connect(&m_model, &CollectionsViewModel::isSavingChanged, this, &CollectionEditorView::refresh);
    connect(&m_model, &CollectionsViewModel::bannerMessageChanged, this, [this] {
        // The model's message fades; the sheet's copy stays until the user edits or tries again.
        if (m_model.bannerMessage())
            m_error = m_model.bannerMessage();
        refresh();
    });
    // A failure that just happened in an earlier sheet still explains itself here.
    m_error = m_model.bannerMessage();
    // A stored icon or colour that the grid does not offer marks no tile, but `m_icon` and
    // `m_color` keep it, so saving without a new choice leaves it as it was.
    m_iconGrid->choose(m_icon);
    m_colorGrid->choose(m_color);
    // Typing goes to the name, which the user came to give.
    m_name->setFocus(Qt::OtherFocusReason);
    // A click on the window the sheet blocks makes the window manager activate that window, where
    // no key can go: the sheet takes the keyboard back, with the field the user was in.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focused) {
        // A sheet without a parent blocks no window that could be compared here, so the handler
        // then does nothing.
        const QWidget *blocked = parentWidget() ? parentWidget()->window() : nullptr;
        if (isVisible() && blocked && focused && focused == blocked->windowHandle()) {
            raise();
            activateWindow();
        }
    });
    // Gives Save and the banner their first state, now that the name and any earlier error are in
    // place.
    refresh();
}

const QList<CollectionEditorTile *> &CollectionEditorView::iconTiles() const
{
    return m_iconGrid->tiles();
}

const QList<CollectionEditorTile *> &CollectionEditorView::colorTiles() const
{
    return m_colorGrid->tiles();
}

void CollectionEditorView::clearError()
{
    // Called at each edit; without an error there is nothing to redraw.
    if (!m_error)
        return;
    m_error.reset();
    refresh();
}

void CollectionEditorView::startSave()
{
    // The same condition under which `refresh` enables Save, checked again at the moment of
    // saving. A second save cannot start from here while one runs.
    if (m_model.isSaving() || m_name->text().trimmed().isEmpty())
        return;
    // The message of the last attempt goes before the new one starts, so what shows afterwards
    // belongs to this attempt.
    clearError();
    QPointer<CollectionEditorView> self(this);
    // The name is passed as typed; the trimming above only tests for a blank one. The draft's
    // collection tells the model whether to change an existing one or, when empty, to create one.
    auto saving = m_model.save(m_draft.collection, m_name->text(), m_icon, m_color);
    // The sheet can be closed and deleted while the save runs, so the callback goes through the
    // guarded pointer before it touches a member.
    QCoro::connect(std::move(saving), this, [self](bool saved) {
        if (!self)
            return;
        if (saved) {
            self->accept();
        } else if (self->m_model.bannerMessage()) {
            // Copied here as well as in the signal handler, so the error shows even if the model's
            // message did not change during this save. A failure without a message leaves the
            // sheet open and the banner hidden.
            self->m_error = self->m_model.bannerMessage();
            self->refresh();
        }
    });
}

void CollectionEditorView::refresh()
{
    // A name of spaces counts as blank: "   " trims to nothing and keeps Save disabled.
    m_save->setEnabled(!m_model.isSaving() && !m_name->text().trimmed().isEmpty());
    const std::optional<QString> &banner = m_error;
    m_banner->setText(banner.value_or(QString()));
    // `isVisible` is false for every child until the sheet is shown, which would hide the
    // difference during construction; `isVisibleTo` tells whether the banner would show along with
    // the sheet. Resizing only on a change also keeps the sheet from being resized at each typed
    // letter.
    if (m_banner->isVisibleTo(this) != banner.has_value()) {
        m_banner->setVisible(banner.has_value());
        // The height follows the content as the banner comes and goes.
        adjustSize();
    }
}

} // namespace quendel
