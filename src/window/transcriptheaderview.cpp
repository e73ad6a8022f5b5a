/*
 * Builds the header above a transcript's reader and keeps it in step with the models it is given.
 * The constructor creates the widgets and connects the signals; after that `refresh` copies the
 * selected detail into the chip, title, metadata line and star, and ends in `refreshShare`, which
 * also runs alone when just the reader's content changes. Rights in the detail decide which
 * controls show. User actions go back to the list model as coroutine tasks, or out as
 * `exportRequested`, and the widgets change when the model signals. Menus are filled when they are
 * about to open.
 */
#include "window/transcriptheaderview.h"

#include "core/error.h"
#include "core/localizedtext.h"
#include "transcripts/library/libraryutilities.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/library/transcriptpermission.h"
#include "transcripts/librarypanel/transcriptcollectionactions.h"
#include "transcripts/readerpane/transcriptreaderstate.h"
#include "ui/design/menuemptying.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "ui/design/workspacetoolbarsymbol.h"
#include "ui/navigation/transcriptinlinetitle.h"
#include "window/accountviewstate.h"
#include "window/transcriptcollectionchip.h"
#include "ui/design/plaintext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QCoro/QCoroTask>

namespace quendel {

namespace {

const QColor starYellow(0xFF, 0xCC, 0x00);

/// Lays its items out side by side (spacing 16) while they fit the width, else one under the
/// other (spacing 8); every item keeps its own size.
class FittingRow : public QWidget {
public:
    using QWidget::QWidget;

    // The parent layout asks for `heightForWidth` only when this is true, and the height here does
    // depend on the width.
    bool hasHeightForWidth() const override { return true; }
    // Items 60, 40 and 80 wide need 60 + 16 + 40 + 16 + 80 = 212: a width of 212 gives one row,
    // 211 a column.
    int heightForWidth(int width) const override { return fitsSideBySide(width) ? rowHeight() : columnHeight(); }
    QSize sizeHint() const override { return {rowWidth(), rowHeight()}; }
    // The widest item sets the minimum width, not the whole row; otherwise a layout would not
    // shrink the line far enough for the column to be used.
    QSize minimumSizeHint() const override { return {columnWidth(), rowHeight()}; }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
    bool event(QEvent *event) override
    {
        // There is no QLayout here, so Qt posts this event when an item's size hint or visibility
        // changes. The parent layout is told first, and the items are placed again at once because
        // the widget's own size may stay the same and bring no resize event.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }

private:
    static constexpr int rowSpacing = 16;
    static constexpr int columnSpacing = 8;

    QList<QWidget *> items() const
    {
        QList<QWidget *> shown;
        // `isHidden` is the item's own setting, so items count even before the header is on
        // screen, when `isVisible` would be false for them all.
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!child->isHidden())
                shown << child;
        return shown;
    }
    int rowWidth() const
    {
        int width = 0;
        for (QWidget *item : items())
            width += (width ? rowSpacing : 0) + item->sizeHint().width();
        return width;
    }
    int rowHeight() const
    {
        int height = 0;
        for (QWidget *item : items())
            height = std::max(height, item->sizeHint().height());
        return height;
    }
    int columnWidth() const
    {
        int width = 0;
        for (QWidget *item : items())
            width = std::max(width, item->sizeHint().width());
        return width;
    }
    int columnHeight() const
    {
        int height = 0;
        for (QWidget *item : items())
            height += (height ? columnSpacing : 0) + item->sizeHint().height();
        return height;
    }
    bool fitsSideBySide(int width) const { return rowWidth() <= width; }
    void place()
    {
        const bool row = fitsSideBySide(width());
        const int lineHeight = rowHeight();
        int x = 0;
        int y = 0;
        for (QWidget *item : items()) {
            const QSize size = item->sizeHint();
            if (row) {
                item->setGeometry(x, (lineHeight - size.height()) / 2, size.width(), size.height());
                x += size.width() + rowSpacing;
            } else {
                item->setGeometry(0, y, size.width(), size.height());
                y += size.height() + columnSpacing;
            }
        }
    }
};

/// One item of the metadata line: a symbol and its text, coloured by `applyMetadataColours`.
QWidget *makeMetadataItem(const QString &symbol, QLabel *&text, QWidget *parent)
{
    auto *item = new QWidget(parent);
    // The symbol's name stays on the item so that `applyMetadataColours` can draw it again in
    // another colour.
    item->setProperty("symbolName", symbol);
    auto *layout = new QHBoxLayout(item);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto *icon = new QLabel(item);
    icon->setObjectName(QStringLiteral("symbol"));
    layout->addWidget(icon);
    text = plainLabel({}, item);
    QFont font = Theme::uiFont(13);
    // Digits of the UI font are tabular, so times keep their width.
    font.setStyleHint(QFont::Monospace);
    text->setFont(font);
    layout->addWidget(text);
    return item;
}

/// The item's symbol and text in the secondary colour of the current scheme.
void applyMetadataColours(QWidget *item, QLabel *text)
{
    // The icon is found by the name that `makeMetadataItem` gave it, so pass only items made
    // there.
    auto *icon = item->findChild<QLabel *>(QStringLiteral("symbol"));
    icon->setPixmap(symbols::icon(item->property("symbolName").toString(), palette::workspaceSecondaryTextColor)
                        .pixmap(QSize(13, 13)));
    QPalette colors = text->palette();
    colors.setColor(QPalette::WindowText, Theme::shared().color(palette::workspaceSecondaryTextColor));
    text->setPalette(colors);
}

QToolButton *makeActionButton(QWidget *parent, const QString &objectName)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    // The button is reachable with Tab, but a click does not take the focus away from another
    // widget.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

/// Renames the selected transcript when it is still the one the title was made for.
QCoro::Task<void> renameIfStillSelected(QPointer<TranscriptListViewModel> list, QString uuid, QString title)
{
    // The title may outlive the model or the selection it was made for; either case ends as a
    // cancellation rather than renaming another transcript.
    if (!list)
        throw CancellationError();
    // A copy, since the selection can change while the rename below is suspended.
    const std::optional<TranscriptSummary> summary = list->selectedTranscriptSummary();
    if (!summary || summary->uuid != uuid)
        throw CancellationError();
    co_await list->renameTranscript(*summary, std::move(title));
}

void startTask(QObject *context, QCoro::Task<void> task)
{
    QCoro::connect(std::move(task), context, [] {});
}

} // namespace

TranscriptHeaderView::TranscriptHeaderView(TranscriptListViewModel &list, TranscriptReaderState &reader,
                                           AccountViewState &state, QWidget *parent)
    : QWidget(parent)
    , m_list(list)
    , m_reader(reader)
    , m_state(state)
{
    setObjectName(QStringLiteral("TranscriptHeaderView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_chip = new TranscriptCollectionChip(this);
    top->addWidget(m_chip, 0, Qt::AlignVCenter);
    top->addStretch(1);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(4);
    m_star = makeActionButton(this, QStringLiteral("HeaderStarButton"));
    m_star->setFixedSize(32, 32);
    m_star->setIconSize(QSize(17, 17));
    actions->addWidget(m_star);
    m_share = makeActionButton(this, QStringLiteral("HeaderShareButton"));
    const QString shareTitle = localizedText(QStringLiteral("workspace.transcript.share"), QStringLiteral("Share"));
    WorkspaceToolbarSymbol{shareTitle, QStringLiteral("square.and.arrow.up")}.applyTo(*m_share);
    m_share->setToolTip(shareTitle);
    actions->addWidget(m_share);
    m_more = makeActionButton(this, QStringLiteral("HeaderMoreButton"));
    const QString moreTitle = localizedText(QStringLiteral("common.more"), QStringLiteral("More actions"));
    WorkspaceToolbarSymbol{moreTitle, QStringLiteral("ellipsis")}.applyTo(*m_more);
    m_more->setToolTip(moreTitle);
    m_more->setPopupMode(QToolButton::InstantPopup);
    // A menu on a tool button brings a small arrow; hiding it leaves the ellipsis alone.
    m_more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    auto *moreMenu = new QMenu(m_more);
    // The button keeps one menu, so its old entries are cleared before it opens again.
    // `m_fillMenu` is read at that moment too, because `setTranscriptMenu` can be called only
    // after construction.
    connect(moreMenu, &QMenu::aboutToShow, this, [this, moreMenu] {
        emptyMenu(*moreMenu);
        if (m_fillMenu)
            m_fillMenu(moreMenu);
    });
    m_more->setMenu(moreMenu);
    actions->addWidget(m_more);
    top->addLayout(actions);
    layout->addLayout(top);

    m_titleSlot = new QWidget(this);
    auto *titleLayout = new QVBoxLayout(m_titleSlot);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_titleSlot);

    m_metadataLine = new FittingRow(this);
    // The order must match `texts` in `refresh`, which pairs items and texts by index.
    const QString symbolsOfItems[] = {QStringLiteral("calendar"), QStringLiteral("clock"), QStringLiteral("person.2")};
    for (const QString &symbol : symbolsOfItems) {
        QLabel *text = nullptr;
        m_metadataItems << makeMetadataItem(symbol, text, m_metadataLine);
        m_metadataTexts << text;
    }
    layout->addWidget(m_metadataLine);

    connect(m_chip, &QAbstractButton::clicked, this, [this] {
        // No menu comes back without a detail or the right to move, and then the click does
        // nothing.
        if (QMenu *menu = makeCollectionMenu(this)) {
            // `popup` returns while the menu is open, so the menu deletes itself on closing; as a
            // child of the header it would otherwise stay until the header goes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(m_chip->mapToGlobal(QPoint(0, m_chip->height())));
        }
    });
    connect(m_star, &QToolButton::clicked, this, [this] {
        if (const std::optional<TranscriptSummary> &summary = m_list.selectedTranscriptSummary())
            startTask(this, m_list.toggleStar(*summary));
    });
    connect(m_share, &QToolButton::clicked, this, &TranscriptHeaderView::share);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        QMenu *menu = makeTranscriptMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(position));
    });

    for (auto signal : {&TranscriptListViewModel::selectedTranscriptDetailChanged,
                        &TranscriptListViewModel::selectedTranscriptSummaryChanged,
                        &TranscriptListViewModel::isDetailLoadingChanged})
        connect(&list, signal, this, &TranscriptHeaderView::refresh);
    connect(&state, &AccountViewState::originalUtterancesChanged, this, &TranscriptHeaderView::refresh);
    connect(&reader, &TranscriptReaderState::changed, this, &TranscriptHeaderView::refreshShare);
    // Summary, translation and action texts can decide whether there is something to share, so
    // just that button is brought up to date.
    for (auto signal : {&TranscriptListViewModel::isSummaryLoadingChanged, &TranscriptListViewModel::summaryTextChanged,
                        &TranscriptListViewModel::isTranslationLoadingChanged,
                        &TranscriptListViewModel::translationTextChanged, &TranscriptListViewModel::isActionLoadingChanged,
                        &TranscriptListViewModel::actionTextChanged})
        connect(&list, signal, this, &TranscriptHeaderView::refreshShare);
    // Colours are drawn into pixmaps and copied into palettes, so a new theme needs a full
    // refresh.
    connect(&Theme::shared(), &Theme::changed, this, &TranscriptHeaderView::refresh);
    refresh();
}

QMenu *TranscriptHeaderView::makeCollectionMenu(QWidget *parent)
{
    const std::optional<TranscriptDetail> &detail = m_list.selectedTranscriptDetail();
    // `opensMenu` holds the move right that the last `refresh` read from the detail.
    if (!detail || !m_chip->opensMenu())
        return nullptr;
    auto *menu = new QMenu(parent);
    // The callback keeps this copy, so the chosen collection goes to the transcript the menu was
    // made for even if the selection changes meanwhile.
    const TranscriptSummary summary = summaryOfDetail(*detail);
    QPointer<TranscriptListViewModel> list(&m_list);
    TranscriptCollectionActions actions{summary, m_list.collections(),
                                        [this, list, summary](std::optional<TranscriptCollection> collection) {
                                            if (list)
                                                QCoro::connect(list->assignCollection(summary, collection), this,
                                                               [](bool) {});
                                        }};
    actions.addTo(*menu);
    return menu;
}

QMenu *TranscriptHeaderView::makeTranscriptMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    if (m_fillMenu)
        m_fillMenu(menu);
    return menu;
}

void TranscriptHeaderView::refresh()
{
    const std::optional<TranscriptDetail> &detail = m_list.selectedTranscriptDetail();
    if (!detail)
        return;
    const bool denyMove = !grantsPermission(detail->access, &TranscriptEffectivePermissions::move);
    m_chip->setOpensMenu(!denyMove);
    m_chip->setContent(collectionChipContent(detail->collections));

    rebuildTitle(*detail);

    m_metadata = TranscriptHeaderMetadata::of(*detail, m_state.originalUtterances());
    const std::optional<QString> texts[] = {m_metadata.date, m_metadata.duration, m_metadata.speakers};
    // An item without a text is hidden, and `FittingRow` then leaves it out of its widths and
    // heights.
    for (int index = 0; index < 3; ++index) {
        applyMetadataColours(m_metadataItems[index], m_metadataTexts[index]);
        m_metadataItems[index]->setVisible(texts[index].has_value());
        m_metadataTexts[index]->setText(texts[index].value_or(QString()));
    }
    // The number of shown items may have changed, so the layout has to ask for the line's height
    // again.
    m_metadataLine->updateGeometry();

    const bool canEdit = grantsPermission(detail->access, &TranscriptEffectivePermissions::edit);
    // The click handler toggles the summary, so the star needs one as well as the right to edit;
    // its filled or empty look comes from the detail.
    m_star->setVisible(m_list.selectedTranscriptSummary().has_value() && canEdit);
    const QString starTitle = detail->isStarred
        ? localizedText(QStringLiteral("transcript.context.unstar"), QStringLiteral("Unstar"))
        : localizedText(QStringLiteral("transcript.context.star"), QStringLiteral("Star"));
    m_star->setIcon(detail->isStarred ? symbols::icon(QStringLiteral("star.fill"), starYellow)
                                      : symbols::icon(QStringLiteral("star"), palette::workspaceSecondaryTextColor));
    m_star->setToolTip(starTitle);
    m_star->setAccessibleName(starTitle);
    refreshShare();
}

void TranscriptHeaderView::rebuildTitle(const TranscriptDetail &detail)
{
    const bool canEdit = grantsPermission(detail.access, &TranscriptEffectivePermissions::edit);
    // A title belongs to one transcript: another one starts with a fresh title, not editing.
    if (m_title && m_titleUUID == detail.uuid) {
        // Same transcript: the widget is kept and updated, since a new one would drop a rename in
        // progress.
        m_title->setTitle(detail.displayTitle());
        m_title->setCanEdit(canEdit);
        m_title->setToolTip(plainRichText(detail.displayTitle()));
        return;
    }
    // On the first call this is null, which `delete` accepts. Deleting the old title also takes it
    // out of the slot's layout.
    delete m_title;
    m_titleUUID = detail.uuid;
    QPointer<TranscriptListViewModel> list(&m_list);
    // The callback outlives `detail`, so it holds its own copy of the id, which
    // `renameIfStillSelected` compares with the selection.
    const QString uuid = detail.uuid;
    m_title = new TranscriptInlineTitle(detail.displayTitle(), canEdit, titleFontSize,
                                        [list, uuid](QString title) { return renameIfStillSelected(list, uuid, title); },
                                        m_titleSlot);
    m_title->setToolTip(plainRichText(detail.displayTitle()));
    m_titleSlot->layout()->addWidget(m_title);
}

void TranscriptHeaderView::refreshShare()
{
    const std::optional<TranscriptDetail> &detail = m_list.selectedTranscriptDetail();
    const bool loaded = detail && !m_list.isDetailLoading();
    // `loaded` comes first because `detail` may only be read when it is set.
    m_share->setVisible(loaded && grantsPermission(detail->access, &TranscriptEffectivePermissions::exportTranscript));
    if (!loaded)
        return;
    // The selected target's text counts when there is one, else the text the reader displays.
    const std::optional<TranscriptContentTarget> target = m_reader.selectedContentTarget();
    const QString text = target ? target->text : m_reader.displayedReaderText();
    // Blank text leaves nothing to export and pending content is not ready, so either disables the
    // button while it stays visible.
    m_share->setEnabled(!m_reader.isSelectedContentPending() && !text.trimmed().isEmpty());
}

void TranscriptHeaderView::share()
{
    // A press without a selected summary emits nothing.
    if (const std::optional<TranscriptSummary> &summary = m_list.selectedTranscriptSummary())
        Q_EMIT exportRequested(*summary, TranscriptExportDestination::Pdf);
}

} // namespace quendel
