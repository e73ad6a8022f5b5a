/*
 * Shows the model's conversations as a list in a window-modal sheet, where one can be chosen or
 * deleted and more can be loaded. Requests go to the model, and its change signals lead back to
 * showHistory(), which rebuilds all rows. Each row carries its conversation's id, and choosing and
 * deleting both find it through conversationIdAt(). The model is held by reference, so it must
 * outlive the sheet.
 */
#include "ask/screen/askhistorysheet.h"

#include "ask/engine/askquendelmodel.h"
#include "core/localizedtext.h"
#include "ui/design/sheetframe.h"
#include "ui/design/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quendel {

namespace {

// The id has to travel with the row because titles may repeat or be replaced by a placeholder.
constexpr int conversationIdRole = Qt::UserRole;

} // namespace

AskHistorySheet::AskHistorySheet(ask::AskQuendelModel &model, QWidget *parent)
    : QDialog(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("AskHistorySheet"));
    setWindowTitle(localizedEnglishText("Conversation history"));
    SheetFrame::attach(*this);
    setWindowModality(Qt::WindowModal);
    setMinimumSize(minimumSheetSize);
    resize(360, 440);

    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(localizedEnglishText("Conversation history"), this);
    title->setFont(Theme::uiFont(15, QFont::DemiBold));
    header->addWidget(title);
    header->addStretch();
    m_done = new QPushButton(localizedEnglishText("Done"), this);
    m_done->setDefault(true);
    header->addWidget(m_done);
    layout->addLayout(header);

    m_list = new QListWidget(this);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setStyleSheet(QStringLiteral("QListWidget::item { padding: 8px 6px; }"));
    layout->addWidget(m_list, 1);
    m_loadMore = new QPushButton(localizedEnglishText("Load more"), this);
    layout->addWidget(m_loadMore);

    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    // Activation covers the keyboard, which brings no click; the click is connected too because a
    // single one does not activate on every platform.
    connect(m_list, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { chooseRow(m_list->row(item)); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { chooseRow(m_list->row(item)); });
    connect(m_list, &QListWidget::customContextMenuRequested, this, &AskHistorySheet::showContextMenu);
    connect(m_loadMore, &QPushButton::clicked, this, [this] { m_model.loadHistory(true); });
    // Either signal redraws the whole sheet: the rows come from the history, the visibility of the
    // "Load more" button from the offset.
    connect(&m_model, &ask::AskQuendelModel::historyChanged, this, &AskHistorySheet::showHistory);
    connect(&m_model, &ask::AskQuendelModel::historyOffsetChanged, this, &AskHistorySheet::showHistory);
    // Fills the list with what the model already holds, before the first showing asks for a load.
    showHistory();
}

// Spontaneous show events come from the window system, as when a minimised window is restored;
// they must not reload, or the paging would start over.
void AskHistorySheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Every showing starts again from the first page.
    if (!event->spontaneous())
        m_model.loadHistory(false);
}

void AskHistorySheet::showHistory()
{
    // Clearing deletes the items along with the selection, so no item pointer may be kept across a
    // rebuild.
    m_list->clear();
    for (const ask::AskConversation &conversation : m_model.history()) {
        // Only an empty title is replaced; one of blanks is the service's and shows as it is.
        auto *item = new QListWidgetItem(conversation.title.isEmpty() ? localizedEnglishText("New conversation")
                                                                      : conversation.title);
        item->setData(conversationIdRole, conversation.id);
        m_list->addItem(item);
    }
    // Only the presence of an offset counts; a value of 0 would show the button too.
    m_loadMore->setVisible(m_model.historyOffset().has_value());
}

QStringList AskHistorySheet::rowTitles() const
{
    QStringList titles;
    for (int row = 0; row < m_list->count(); ++row)
        titles << m_list->item(row)->text();
    return titles;
}

QString AskHistorySheet::conversationIdAt(int row) const
{
    // A row out of range gives a null item and so an empty id, which chooseRow() and deleteRow()
    // take as nothing to do.
    const QListWidgetItem *item = m_list->item(row);
    return item ? item->data(conversationIdRole).toString() : QString();
}

void AskHistorySheet::chooseRow(int row)
{
    // A double click reports a click and then an activation; the first closes the sheet.
    const QString id = conversationIdAt(row);
    if (!id.isEmpty() && isVisible())
        Q_EMIT conversationChosen(id);
}

// The list is left alone here; the row goes when showHistory() next runs without that
// conversation.
void AskHistorySheet::deleteRow(int row)
{
    const QString id = conversationIdAt(row);
    if (!id.isEmpty())
        m_model.deleteConversation(id);
}

void AskHistorySheet::showContextMenu(const QPoint &position)
{
    // Below the last row itemAt() finds nothing and the row becomes -1, so no menu opens there.
    const int row = m_list->row(m_list->itemAt(position));
    if (row < 0)
        return;
    QMenu menu(this);
    QAction *remove = menu.addAction(localizedEnglishText("Delete conversation"));
    // The position is relative to the viewport, so the viewport maps it. The call waits until the
    // menu closes and returns null if it was dismissed, which never equals the delete action.
    if (menu.exec(m_list->viewport()->mapToGlobal(position)) == remove)
        deleteRow(row);
}

} // namespace quendel
