#pragma once

#include "api/endpoints/sortingrecords.h"

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <chrono>

namespace quendel {

class CollectionSortingController;
class CollectionSortingReviewPanel;

/// The sorting review sheet for one proposal: holds the user's choice of collections (all of
/// them at first) and turns the card's ways out into controller calls. A dismissal by the user
/// (Escape, the close button, "Later", the window manager's close) puts the proposal off once;
/// `takeDown` closes it in code without doing so. While a resolution is saved nothing dismisses
/// it. It never takes the focus from what the user is doing: it appears without activating its
/// window (and hands back an activation the window system gives it on appearing), and Return,
/// Enter, Space and Escape answer it only once the user has turned to it (a click in it, Tab within
/// it, or activating its window later). Main thread.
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

    /// Whether the user has turned to the sheet, so that its keys answer it.
    bool isEngaged() const { return m_engaged; }

    /// How long after appearing an activation counts as the window system's, not the user's.
    static constexpr std::chrono::milliseconds appearanceGrace{1000};

public Q_SLOTS:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void skip();
    void apply();

    CollectionSortingController &m_controller;
    SortingProposal m_proposal;
    QSet<QString> m_selected;
    CollectionSortingReviewPanel *m_panel = nullptr;
    bool m_closed = false;
    bool m_engaged = false;
    bool m_appearing = false;
    QPointer<QWidget> m_returnWindow;
    QPointer<QWidget> m_returnFocus;
};

} // namespace quendel
