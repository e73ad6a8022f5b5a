#pragma once

#include "api/models/transcriptsummary.h"
#include "core/cancellationtoken.h"
#include "core/clock.h"
#include "ui/navigation/workspacepalettecommand.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace quendel {

class ActivityIndicator;
class PaletteRow;

/// The keyboard-driven palette of the main window: one field that filters the commands (case-
/// and accent-insensitive) and, after 0.25 s without typing, searches the workspace's transcripts
/// with the trimmed text. A newer query cancels the older search and a superseded result is
/// dropped. Up and Down move the highlight across commands then transcripts, Return opens the
/// highlighted row, Escape closes. Choosing a row closes the palette first, then acts.
class WorkspaceCommandPalette : public QDialog {
    Q_OBJECT
public:
    static constexpr int recentLimit = 8;
    static constexpr std::chrono::milliseconds searchDelay{250};

    /// Searches the workspace for the trimmed query; may fail, and ends early when `token` is cancelled.
    using Search = std::function<QCoro::Task<QList<TranscriptSummary>>(QString query, CancellationToken token)>;

    WorkspaceCommandPalette(QList<TranscriptSummary> recent, QList<WorkspacePaletteCommand> commands, Search search,
                            std::function<void(const TranscriptSummary &)> onSelect, QWidget *parent = nullptr,
                            Clock &clock = Clock::system());
    ~WorkspaceCommandPalette() override;

    /// The presenter's fresh inputs; what the user typed and chose stays.
    void setRecent(QList<TranscriptSummary> recent);
    void setCommands(QList<WorkspacePaletteCommand> commands);

    QString query() const;
    void setQuery(const QString &query);
    QList<WorkspacePaletteCommand> filteredCommands() const;
    QList<TranscriptSummary> displayedTranscripts() const;
    int selectedIndex() const { return m_selectedIndex; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    /// The rows as shown, in index order.
    QList<PaletteRow *> rows() const { return m_rows; }
    /// The section headings and the "No results" or error line as shown.
    QStringList shownTexts() const;
    QLineEdit *searchField() const { return m_field; }

    void selectNext();
    void selectPrevious();
    void openSelection();

    /// `localizedStandardContains`: true when `text` holds `query`, ignoring case and accents.
    static bool containsIgnoringCaseAndAccents(const QString &text, const QString &query);

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void queryChanged();
    static QCoro::Task<void> runSearch(QPointer<WorkspaceCommandPalette> self, Search search, Clock &clock,
                                       QString trimmed, CancellationToken token);
    void rebuild();
    void setSelectedIndex(int index);
    void activateRow(int index);

    QList<TranscriptSummary> m_recent;
    QList<WorkspacePaletteCommand> m_commands;
    Search m_search;
    std::function<void(const TranscriptSummary &)> m_onSelect;
    Clock &m_clock;

    QList<TranscriptSummary> m_results;
    bool m_loading = false;
    std::optional<QString> m_error;
    int m_selectedIndex = 0;
    ScopedCancellation m_searching;

    QLineEdit *m_field = nullptr;
    ActivityIndicator *m_spinner = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<PaletteRow *> m_rows;
    QList<QLabel *> m_texts;
};

} // namespace quendel
