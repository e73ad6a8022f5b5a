#pragma once

#include "api/endpoints/sortingrecords.h"

#include <QList>
#include <QSet>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;

namespace quendel {

class ActivityIndicator;
class CollectionSuggestionButton;
class WorkspaceActionButton;

/// The sorting review card, 480 wide: "Suggested collections", the transcript with the
/// collections it is already in, the proposed collections as toggles, the error line, and the
/// footer with "Skip suggestion", "Later" and the add button. It knows values and three ways out,
/// not the controller. While saving it is disabled and a progress indicator replaces the skip
/// button. Main thread.
class CollectionSortingReviewPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 480;
    static constexpr int scrollHeight = 264;
    /// More proposed collections than this scroll.
    static constexpr int unscrolledRows = 4;

    CollectionSortingReviewPanel(const SortingProposal &proposal, const QSet<QString> &selected,
                                 QWidget *parent = nullptr);

    const QSet<QString> &selected() const { return m_selected; }
    void setSelected(const QSet<QString> &selected);
    void setSaving(bool saving);
    void setError(const std::optional<QString> &error);

    QLabel *titleLabel() const { return m_title; }
    /// "Already in: …", or null when the transcript is in no collection.
    QLabel *existingLabel() const { return m_existing; }
    QLabel *errorLabel() const { return m_error; }
    QAbstractButton *closeButton() const { return m_close; }
    QPushButton *skipButton() const { return m_skip; }
    ActivityIndicator *savingIndicator() const { return m_progress; }
    WorkspaceActionButton *laterButton() const { return m_later; }
    WorkspaceActionButton *addButton() const { return m_add; }
    /// The scroll area around more than four rows, else null.
    QScrollArea *scrollArea() const { return m_scroll; }
    const QList<CollectionSuggestionButton *> &rows() const { return m_rows; }

Q_SIGNALS:
    void laterRequested();
    void skipRequested();
    void applyRequested();
    void selectedChanged(const QSet<QString> &selected);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeTranscriptCard(const SortingProposal &proposal);
    QWidget *makeChoices(const SortingProposal &proposal);
    QWidget *makeFooter();
    void refresh();

    QSet<QString> m_selected;
    QLabel *m_title = nullptr;
    QLabel *m_existing = nullptr;
    QWidget *m_errorRow = nullptr;
    QLabel *m_error = nullptr;
    QAbstractButton *m_close = nullptr;
    QPushButton *m_skip = nullptr;
    ActivityIndicator *m_progress = nullptr;
    WorkspaceActionButton *m_later = nullptr;
    WorkspaceActionButton *m_add = nullptr;
    QScrollArea *m_scroll = nullptr;
    QList<CollectionSuggestionButton *> m_rows;
};

} // namespace quendel
