#pragma once

#include "api/endpoints/sortingrecords.h"

#include <QDialog>
#include <QSet>

namespace quendel {

class CollectionSortingController;
class CollectionSortingReviewPanel;

/// The sorting review sheet for one proposal: holds the user's choice of collections (all of
/// them at first) and turns the card's ways out into controller calls. A dismissal by the user
/// (Escape, the close button, "Later", the window manager's close) puts the proposal off once;
/// `takeDown` closes it in code without doing so. While a resolution is saved nothing dismisses
/// it. Main thread.
class CollectionSortingReview : public QDialog {
    Q_OBJECT
public:
    /// `controller` must outlive the sheet.
    CollectionSortingReview(CollectionSortingController &controller, const SortingProposal &proposal,
                            QWidget *parent = nullptr);

    const SortingProposal &proposal() const { return m_proposal; }
    const QSet<QString> &selected() const { return m_selected; }
    CollectionSortingReviewPanel *panel() const { return m_panel; }

    /// Closes the sheet without putting the proposal off (the window or the application stopped
    /// allowing it).
    void takeDown();

public Q_SLOTS:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void follow();
    void skip();
    void apply();

    CollectionSortingController &m_controller;
    SortingProposal m_proposal;
    QSet<QString> m_selected;
    CollectionSortingReviewPanel *m_panel = nullptr;
    bool m_closed = false;
};

} // namespace quendel
