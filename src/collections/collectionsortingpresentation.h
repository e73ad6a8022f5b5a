#pragma once

#include "api/endpoints/sortingrecords.h"
#include "core/cancellationtoken.h"

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QCoro/QCoroTask>
#include <functional>

class QWidget;

namespace quendel {

class APIClient;

/// Puts the first pending sorting proposal before the user as a window-modal review over `host`,
/// but only while the window allows it (`canPresent`: no other sheet or alert is up); a proposal
/// that waited comes up as soon as the window allows it again. The review adds the transcript to
/// the proposed collections, skips the proposal, or leaves it for later in this session. Main thread.
class CollectionSortingPresentation : public QObject {
    Q_OBJECT
public:
    /// `apiClient` must outlive the presentation.
    CollectionSortingPresentation(APIClient &apiClient, QWidget *host, QObject *parent = nullptr);
    ~CollectionSortingPresentation() override;

    /// The service's pending proposals, in its order.
    void setProposals(const QList<SortingProposal> &proposals);
    bool canPresent() const { return m_canPresent; }
    void setCanPresent(bool canPresent);
    /// The review on screen, or null.
    QMessageBox *review() const { return m_review; }

    /// Asks for the pending proposals again (after a resolution).
    std::function<void()> refreshProposals;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void presentIfAllowed();
    QCoro::Task<void> resolve(SortingProposal proposal, QString action);

    APIClient &m_apiClient;
    QPointer<QWidget> m_host;
    QList<SortingProposal> m_proposals;
    QSet<QString> m_deferred;
    bool m_canPresent = true;
    QPointer<QMessageBox> m_review;
    /// The user clicked the prompt: from then on it is a window like any other.
    bool m_reviewTouched = false;
    /// Where the keyboard was when the prompt appeared.
    QPointer<QWidget> m_returnFocusTo;
    ScopedCancellation m_lifetime;
};

} // namespace quendel
