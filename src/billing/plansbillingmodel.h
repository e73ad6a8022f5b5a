#pragma once

#include "api/models/billingsnapshot.h"
#include "billing/billinglinkpolicy.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>
#include <optional>

namespace quendel {

class APIClient;

/// The state behind the plans and billing pane: the plans listing with the account's usage, the
/// checkout and billing-portal links (only addresses the link policy allows come back), and the
/// retry of recordings the service holds back. Guards only with its two flags; a failure becomes
/// `error` and keeps the last snapshot. Main thread.
class PlansBillingModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY snapshotChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(QString notice READ noticeText NOTIFY noticeChanged)

public:
    PlansBillingModel(APIClient &api, BillingLinkPolicy linkPolicy, QObject *parent = nullptr);

    const std::optional<BillingSnapshot> &snapshot() const { return m_snapshot; }
    bool hasSnapshot() const { return m_snapshot.has_value(); }
    bool isLoading() const { return m_isLoading; }
    /// A link request or a retry runs.
    bool isBusy() const { return m_isBusy; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &notice() const { return m_notice; }
    QString errorText() const { return m_error.value_or(QString()); }
    QString noticeText() const { return m_notice.value_or(QString()); }

    /// Refreshes the snapshot; returns at once while a load runs.
    QCoro::Task<void> load();
    /// A checkout of `plan`, or the billing portal without one; none when busy, on failure, or when
    /// the service's address is not allowed.
    QCoro::Task<std::optional<QUrl>> openBilling(std::optional<QString> plan, QString currency, QString interval);
    /// Queues a held-back recording again, then reloads.
    QCoro::Task<void> retryRecording(QString id);

Q_SIGNALS:
    void snapshotChanged();
    void isLoadingChanged();
    void isBusyChanged();
    void errorChanged();
    void noticeChanged();

private:
    void setLoading(bool loading);
    void setBusy(bool busy);
    void setError(std::optional<QString> error);
    void setNotice(std::optional<QString> notice);
    /// The failure's text, or none for abandoned work.
    static std::optional<QString> failureText(const std::exception &failure);

    APIClient &m_api;
    BillingLinkPolicy m_linkPolicy;
    std::optional<BillingSnapshot> m_snapshot;
    bool m_isLoading = false;
    bool m_isBusy = false;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
};

} // namespace quendel
