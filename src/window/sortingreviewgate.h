#pragma once

#include <QObject>
#include <memory>

class QWidget;

namespace quendel {

class AccountViewState;
class CollectionSortingController;
class CollectionSortingPresentation;

/// Whether the window lets a sorting proposal come up: not while the export sheet, the command
/// palette, the rename sheet, the collection editor, the feedback or details sheet or the delete
/// confirmation shows.
bool canPresentSortingReview(const AccountViewState &state);

/// Holds the window's sorting review back while another of its dialogs shows and lets the waiting
/// proposal come up once the last of them has closed. Main thread.
class SortingReviewGate : public QObject {
    Q_OBJECT
public:
    /// Everything must outlive the gate; the review stands over `view`'s window.
    SortingReviewGate(const AccountViewState &state, CollectionSortingController &controller, QWidget *view);
    ~SortingReviewGate() override;

    CollectionSortingPresentation &presentation() const { return *m_presentation; }

private:
    const AccountViewState &m_state;
    std::unique_ptr<CollectionSortingPresentation> m_presentation;
};

} // namespace quendel
