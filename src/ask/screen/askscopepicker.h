#pragma once

#include "ask/engine/askscopeoption.h"
#include "core/cancellationtoken.h"

#include <QDate>
#include <QList>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace quendel {

class RenameDialog;

/// The sheet that chooses what the next Ask conversation searches: an option (everything, a
/// workspace, a collection or a recording), optionally within whole calendar days. Typing asks
/// the host for more recordings after a short pause; "Start conversation" hands the scope back.
class AskScopePicker : public QObject {
    Q_OBJECT
public:
    /// Asks the host for recordings matching the text as typed; the host then updates the options.
    using Search = std::function<QCoro::Task<void>(QString query)>;
    static constexpr std::chrono::milliseconds searchPause{250};

    AskScopePicker(QWidget *parent, QList<ask::AskScopeOption> options, const ask::AskScope &scope, Search onSearch,
                   std::function<void(const ask::AskScope &)> onSelect, const QDateTime &now = QDateTime::currentDateTime());
    ~AskScopePicker() override;

    RenameDialog &dialog() const { return *m_dialog; }
    /// The host's options changed (a search found more); the list follows at once.
    void setOptions(QList<ask::AskScopeOption> options);

    const std::optional<QString> &selection() const { return m_selection; }
    void select(const QString &optionId);
    bool usesDates() const;
    QDate from() const;
    QDate to() const;
    bool isSearching() const { return m_searching; }
    /// The ids of the listed options, in order.
    QStringList listedOptionIds() const;
    /// The text over an empty list ("Searching recordings…" or "No matching recordings").
    QString emptyListText() const;
    QLineEdit *searchField() const { return m_search; }
    QToolButton *clearButton() const { return m_clear; }
    QCheckBox *dateBox() const { return m_useDates; }
    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }

    /// "Start conversation": the chosen option's scope, with the days when they are on.
    void startConversation();

private:
    QWidget *makeContent();
    QWidget *makeRow(const ask::AskScopeOption &option) const;
    void showOptions();
    void searchTextChanged();
    QCoro::Task<void> runSearch(QString query, CancellationToken token);

    QList<ask::AskScopeOption> m_options;
    Search m_onSearch;
    std::function<void(const ask::AskScope &)> m_onSelect;
    std::optional<QString> m_selection;
    bool m_searching = false;
    QTimer m_searchTimer;
    ScopedCancellation m_pendingSearch;
    RenameDialog *m_dialog = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clear = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_emptyText = nullptr;
    QCheckBox *m_useDates = nullptr;
    QWidget *m_dateRow = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
};

} // namespace quendel
