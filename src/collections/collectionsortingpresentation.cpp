#include "collections/collectionsortingpresentation.h"

#include "collections/collectionsortingcontroller.h"
#include "collections/collectionsortingreview.h"
#include "ui/design/sheetframe.h"

#include <QAction>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <QCoro/QCoroTask>

namespace quendel {

namespace {

/// Lets the window's menu commands (Settings… with Ctrl+,) answer their shortcuts while `review`,
/// a window of its own, is in front, as they do over the window.
void shareMenuShortcuts(QWidget &window, QWidget &review)
{
    auto *mainWindow = qobject_cast<QMainWindow *>(&window);
    if (!mainWindow || !mainWindow->menuWidget())
        return;
    for (const QAction *heading : mainWindow->menuBar()->actions()) {
        if (!heading->menu())
            continue;
        for (QAction *command : heading->menu()->actions())
            if (!command->shortcut().isEmpty() && command->shortcutContext() == Qt::WindowShortcut)
                review.addAction(command);
    }
}

} // namespace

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
    // A card of the window, with its own title and close button: no title bar of its own.
    SheetFrame::attach(*review);
    // Not modal: a proposal must not lock the window the user is typing in.
    review->setWindowModality(Qt::NonModal);
    shareMenuShortcuts(*m_host->window(), *review);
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
