#pragma once

#include <QObject>
#include <memory>

class QWidget;

namespace quendel {

class AccountViewState;
class CollectionSortingController;
class CollectionSortingPresentation;
class RecordingViewModel;

/// Whether the window lets a sorting proposal come up: not while the export sheet, the command
/// palette, the rename sheet, the collection editor, the feedback or details sheet or the delete
/// confirmation shows.
bool canPresentSortingReview(const AccountViewState &state);

/// Holds the window's sorting review back while another of its dialogs shows, and while the
/// recording holds prompts back (a take under way, an interrupted one still to be offered), and
/// lets the waiting proposal come up once the last of them has ended. When a recording ends it asks
/// for the proposal anew: one made meanwhile is offered then. Main thread.
class SortingReviewGate : public QObject {
    Q_OBJECT
public:
    /// Everything must outlive the gate; the review stands over `view`'s window. `recording` may
    /// be null.
    SortingReviewGate(const AccountViewState &state, CollectionSortingController &controller,
                      const RecordingViewModel *recording, QWidget *view);
    ~SortingReviewGate() override;

    CollectionSortingPresentation &presentation() const { return *m_presentation; }

private:
    void follow();

    const AccountViewState &m_state;
    CollectionSortingController &m_controller;
    const RecordingViewModel *m_recording;
    std::unique_ptr<CollectionSortingPresentation> m_presentation;
};

} // namespace quendel
