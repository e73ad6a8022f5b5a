#include "collections/collectionsortingpresentation.h"

#include "collections/collectionsortingcontroller.h"
#include "collections/collectionsortingreview.h"

#include <QGuiApplication>
#include <QWidget>
#include <QCoro/QCoroTask>

namespace quendel {

CollectionSortingPresentation::CollectionSortingPresentation(CollectionSortingController &controller, QWidget *host,
                                                             QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_host(host)
    , m_active(QGuiApplication::applicationState() == Qt::ApplicationActive)
{
    connect(&controller, &CollectionSortingController::proposalChanged, this, &CollectionSortingPresentation::update);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &CollectionSortingPresentation::applicationStateChanged);
    QCoro::connect(controller.refresh(), this, [] {});
    update();
}

CollectionSortingPresentation::~CollectionSortingPresentation()
{
    if (m_review) {
        m_review->disconnect(this);
        m_review->takeDown();
        delete m_review.data();
    }
}

void CollectionSortingPresentation::setCanPresent(bool canPresent)
{
    if (canPresent == m_canPresent)
        return;
    m_canPresent = canPresent;
    update();
}

void CollectionSortingPresentation::applicationStateChanged(Qt::ApplicationState state)
{
    const bool active = state == Qt::ApplicationActive;
    if (active == m_active)
        return;
    m_active = active;
    update();
    if (active)
        QCoro::connect(m_controller.refresh(), this, [] {});
}

void CollectionSortingPresentation::update()
{
    const std::optional<SortingProposal> &proposal = m_controller.proposal();
    const bool shows = proposal && m_canPresent && m_active && m_host;
    if (m_review && (!shows || m_review->proposal().id != proposal->id)) {
        CollectionSortingReview *review = m_review;
        m_review.clear();
        review->takeDown();
    }
    if (!shows || m_review)
        return;
    auto *review = new CollectionSortingReview(m_controller, *proposal, m_host->window());
    // Not modal: a proposal must not lock the window the user is typing in.
    review->setWindowModality(Qt::NonModal);
    review->setAttribute(Qt::WA_DeleteOnClose);
    connect(review, &QDialog::finished, this, [this, review] {
        if (m_review == review)
            m_review.clear();
    });
    m_review = review;
    // Shown, not opened: open() would make it window-modal again.
    review->show();
}

} // namespace quendel
