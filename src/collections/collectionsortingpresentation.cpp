#include "collections/collectionsortingpresentation.h"

#include "api/endpoints/sortingendpoints.h"
#include "core/applog.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "ui/design/plaintext.h"

#include <QMessageBox>
#include <QPushButton>
#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <QStringList>

namespace quendel {

namespace {

QString collectionNames(const QList<SortingCollection> &collections)
{
    QStringList names;
    for (const SortingCollection &collection : collections)
        names << collection.name;
    return names.join(QStringLiteral(", "));
}

} // namespace

CollectionSortingPresentation::CollectionSortingPresentation(APIClient &apiClient, QWidget *host, QObject *parent)
    : QObject(parent)
    , m_apiClient(apiClient)
    , m_host(host)
{
}

CollectionSortingPresentation::~CollectionSortingPresentation()
{
    // A prompt going with its presenter must not report back to it (and so present the next one).
    if (m_review) {
        m_review->disconnect(this);
        delete m_review.data();
    }
}

void CollectionSortingPresentation::setProposals(const QList<SortingProposal> &proposals)
{
    m_proposals = proposals;
    presentIfAllowed();
}

void CollectionSortingPresentation::setCanPresent(bool canPresent)
{
    if (m_canPresent == canPresent)
        return;
    m_canPresent = canPresent;
    presentIfAllowed();
}

void CollectionSortingPresentation::presentIfAllowed()
{
    if (!m_canPresent || m_review || !m_host)
        return;
    const auto waiting = std::find_if(m_proposals.cbegin(), m_proposals.cend(),
                                      [this](const SortingProposal &proposal) { return !m_deferred.contains(proposal.id); });
    if (waiting == m_proposals.cend())
        return;
    const SortingProposal proposal = *waiting;
    auto *review = new QMessageBox(m_host->window());
    review->setObjectName(QStringLiteral("CollectionSortingReview"));
    // It comes by itself, perhaps while the user types elsewhere: it blocks nothing, takes no
    // focus when it appears, and has no default button that a stray Return would press.
    review->setWindowModality(Qt::NonModal);
    review->setAttribute(Qt::WA_ShowWithoutActivating);
    review->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    review->setAttribute(Qt::WA_DeleteOnClose);
    // The user's own click on it makes it a window like any other, keyboard included.
    review->installEventFilter(this);
    review->setIcon(QMessageBox::Question);
    review->setTextFormat(Qt::PlainText);
    review->setText(localizedText(QStringLiteral("collection.sorting.title"), QStringLiteral("Sort “%1”?"),
                                  {proposal.transcriptTitle}));
    QString details = localizedText(QStringLiteral("collection.sorting.suggested"), QStringLiteral("Suggested: %1"),
                                    {collectionNames(proposal.proposedCollections)});
    if (!proposal.existingCollections.isEmpty())
        details += u'\n'
            + localizedText(QStringLiteral("collection.sorting.current"), QStringLiteral("Now in: %1"),
                            {collectionNames(proposal.existingCollections)});
    review->setInformativeText(plainRichText(details));
    auto *apply = review->addButton(localizedText(QStringLiteral("collection.sorting.apply"), QStringLiteral("Add")),
                                    QMessageBox::AcceptRole);
    auto *skip = review->addButton(localizedText(QStringLiteral("collection.sorting.skip"), QStringLiteral("Skip")),
                                   QMessageBox::DestructiveRole);
    auto *later = review->addButton(localizedText(QStringLiteral("collection.sorting.later"), QStringLiteral("Later")),
                                    QMessageBox::RejectRole);
    review->setEscapeButton(later);
    connect(apply, &QPushButton::clicked, this, [this, proposal] { resolve(proposal, QStringLiteral("apply")); });
    connect(skip, &QPushButton::clicked, this, [this, proposal] { resolve(proposal, QStringLiteral("dismiss")); });
    // Whichever way it closed, this proposal is not asked about again in this session: a resolved
    // one leaves the service's list, one left for later waits for the next start.
    connect(review, &QDialog::finished, this, [this, id = proposal.id] {
        m_deferred.insert(id);
        m_review.clear();
        presentIfAllowed();
    });
    m_review = review;
    m_reviewTouched = false;
    m_returnFocusTo = QApplication::focusWidget();
    review->show();
    // QMessageBox picks a default button of its own when shown without one; and until the user
    // turns to the prompt no key reaches its buttons.
    for (QAbstractButton *button : review->buttons()) {
        button->setFocusPolicy(Qt::NoFocus);
        if (auto *push = qobject_cast<QPushButton *>(button)) {
            push->setDefault(false);
            push->setAutoDefault(false);
        }
    }
}

bool CollectionSortingPresentation::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_review || m_reviewTouched)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        m_reviewTouched = true;
        for (QAbstractButton *button : m_review->buttons())
            button->setFocusPolicy(Qt::StrongFocus);
        if (QWindow *window = m_review->windowHandle()) {
            // Changing the widget's flags would hide it; its native window takes them in place.
            window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
            m_review->overrideWindowFlags(window->flags());
        }
        m_review->activateWindow();
    } else if (event->type() == QEvent::WindowActivate && m_returnFocusTo) {
        // The window system gave it the focus by itself: it goes back to where the user was.
        QTimer::singleShot(0, this, [this] {
            if (!m_returnFocusTo || m_reviewTouched)
                return;
            m_returnFocusTo->window()->activateWindow();
            m_returnFocusTo->setFocus(Qt::OtherFocusReason);
        });
    }
    return QObject::eventFilter(watched, event);
}

QCoro::Task<void> CollectionSortingPresentation::resolve(SortingProposal proposal, QString action)
{
    QPointer<CollectionSortingPresentation> self(this);
    const CancellationToken lifetime = m_lifetime.token();
    SortingResolution resolution;
    resolution.action = action;
    if (action == QStringLiteral("apply"))
        for (const SortingCollection &collection : proposal.proposedCollections)
            resolution.collectionUuids << collection.uuid;
    resolution.baseCollectionsRevision = proposal.baseCollectionsRevision;
    try {
        auto resolving = resolveSortingProposal(m_apiClient, proposal.id, resolution, lifetime);
        co_await std::move(resolving);
    } catch (const std::exception &error) {
        if (!isCancellation(error))
            log(QStringLiteral("Failed to resolve a sorting proposal: ") + errorText(error), AppLogLevel::Warning,
                QStringLiteral("collections"));
        co_return;
    }
    if (self && !lifetime.isCancelled() && refreshProposals)
        refreshProposals();
}

} // namespace quendel
