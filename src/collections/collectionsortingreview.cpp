#include "collections/collectionsortingreview.h"

#include "collections/collectionsortingcontroller.h"
#include "collections/collectionsortingreviewpanel.h"
#include "core/localizedtext.h"
#include "ui/design/workspaceactionbutton.h"

#include <QKeyEvent>
#include <QVBoxLayout>
#include <QCoro/QCoroTask>

namespace quendel {

CollectionSortingReview::CollectionSortingReview(CollectionSortingController &controller,
                                                 const SortingProposal &proposal, QWidget *parent)
    : QDialog(parent)
    , m_controller(controller)
    , m_proposal(proposal)
{
    setObjectName(QStringLiteral("CollectionSortingReview"));
    setWindowTitle(localizedEnglishText("Suggested collections"));
    for (const SortingCollection &collection : proposal.proposedCollections)
        m_selected.insert(collection.uuid);
    m_panel = new CollectionSortingReviewPanel(proposal, m_selected, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_panel);

    connect(m_panel, &CollectionSortingReviewPanel::selectedChanged, this,
            [this](const QSet<QString> &selected) { m_selected = selected; });
    connect(m_panel, &CollectionSortingReviewPanel::laterRequested, this, &CollectionSortingReview::reject);
    connect(m_panel, &CollectionSortingReviewPanel::skipRequested, this, &CollectionSortingReview::skip);
    connect(m_panel, &CollectionSortingReviewPanel::applyRequested, this, &CollectionSortingReview::apply);
    connect(&controller, &CollectionSortingController::isSavingChanged, this, &CollectionSortingReview::follow);
    connect(&controller, &CollectionSortingController::errorChanged, this, &CollectionSortingReview::follow);
    follow();
}

void CollectionSortingReview::follow()
{
    m_panel->setSaving(m_controller.isSaving());
    m_panel->setError(m_controller.error());
}

void CollectionSortingReview::takeDown()
{
    m_closed = true;
    done(QDialog::Rejected);
}

void CollectionSortingReview::reject()
{
    if (m_controller.isSaving() || m_closed)
        return;
    m_closed = true;
    QDialog::reject();
    m_controller.later();
}

void CollectionSortingReview::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!m_controller.isSaving() && m_panel->addButton()->isEnabled())
            apply();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CollectionSortingReview::skip()
{
    QCoro::connect(m_controller.resolve(QStringLiteral("dismiss"), {}), &m_controller, [] {});
}

void CollectionSortingReview::apply()
{
    QCoro::connect(m_controller.resolve(QStringLiteral("apply"), m_selected), &m_controller, [] {});
}

} // namespace quendel
