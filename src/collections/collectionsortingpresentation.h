#pragma once

#include "collections/collectionsortingreview.h"
#include "core/cancellationtoken.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace quendel {

class CollectionSortingController;

/// Puts the sorting controller's proposal before the user as a review beside `host`, which it never
/// blocks,
/// exactly while there is one, the window allows it (`canPresent`) and the application is
/// active; it takes the review down (without putting the proposal off) when either stops. It
/// refreshes the controller when it starts and each time the application becomes active again.
/// Main thread.
class CollectionSortingPresentation : public QObject {
    Q_OBJECT
public:
    /// `controller` must outlive the presentation.
    CollectionSortingPresentation(CollectionSortingController &controller, QWidget *host, QObject *parent = nullptr);
    ~CollectionSortingPresentation() override;

    bool canPresent() const { return m_canPresent; }
    void setCanPresent(bool canPresent);
    /// The review on screen, or null.
    CollectionSortingReview *review() const { return m_review; }

private:
    void applicationStateChanged(Qt::ApplicationState state);
    void update();

    CollectionSortingController &m_controller;
    QPointer<QWidget> m_host;
    bool m_canPresent = true;
    bool m_active = false;
    QPointer<CollectionSortingReview> m_review;
    ScopedCancellation m_lifetime;
};

} // namespace quendel
