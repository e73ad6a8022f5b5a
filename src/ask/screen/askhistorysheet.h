#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QListWidget;
class QPushButton;

namespace quendel::ask {
class AskQuendelModel;
}

namespace quendel {

/// The Ask screen's sheet of past conversations: loads the first page each time it shows, lists
/// them (an untitled one as "New conversation"), offers "Load more" while the service has more, and
/// deletes one from its context menu at once, staying open. Choosing one hands its id back.
class AskHistorySheet : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize minimumSheetSize{300, 350};

    /// `model` must outlive the sheet.
    AskHistorySheet(ask::AskQuendelModel &model, QWidget *parent = nullptr);

    /// The rows' labels, in order.
    QStringList rowTitles() const;
    QListWidget *list() const { return m_list; }
    QPushButton *loadMoreButton() const { return m_loadMore; }
    QPushButton *doneButton() const { return m_done; }

    /// The context menu's "Delete conversation" for the row `row`.
    void deleteRow(int row);
    /// Choosing the row `row`.
    void chooseRow(int row);

Q_SIGNALS:
    void conversationChosen(const QString &conversationID);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showHistory();
    void showContextMenu(const QPoint &position);
    QString conversationIdAt(int row) const;

    ask::AskQuendelModel &m_model;
    QListWidget *m_list = nullptr;
    QPushButton *m_loadMore = nullptr;
    QPushButton *m_done = nullptr;
};

} // namespace quendel
