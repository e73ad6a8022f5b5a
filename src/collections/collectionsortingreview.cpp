#include "collections/collectionsortingreview.h"

#include "collections/collectionsortingcontroller.h"
#include "collections/collectionsortingreviewpanel.h"
#include "core/localizedtext.h"
#include "ui/design/workspaceactionbutton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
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
    setAttribute(Qt::WA_ShowWithoutActivating);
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
    qApp->installEventFilter(this);
}

namespace {

bool isAnsweringKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Escape;
}

} // namespace

void CollectionSortingReview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_engaged)
        return;
    QWidget *active = QApplication::activeWindow();
    m_returnWindow = active != this ? active : nullptr;
    m_returnFocus = m_returnWindow ? QApplication::focusWidget() : nullptr;
    m_appearing = true;
    QTimer::singleShot(appearanceGrace, this, [this] { m_appearing = false; });
}

void CollectionSortingReview::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || m_engaged)
        return;
    if (!m_appearing || !m_returnWindow) {
        // The user brought the sheet forward (the window switcher, a click on it).
        m_engaged = true;
        return;
    }
    // The window system activated the sheet as it appeared: the user goes on where they were.
    m_returnWindow->activateWindow();
    if (m_returnFocus)
        m_returnFocus->setFocus(Qt::ActiveWindowFocusReason);
}

bool CollectionSortingReview::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (m_engaged || !widget || widget->window() != this)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_engaged = true;
        if (!isActiveWindow())
            activateWindow();
        break;
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            m_engaged = true;
        else if (isAnsweringKey(key))
            return true; // a key meant for another field never answers the sheet
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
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
