#pragma once

#include "billing/billinglinkpolicy.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quendel {

class APIClient;
class BillingUsageBar;
class PlansBillingModel;
struct BillingPlan;
struct BillingSnapshot;

/// The billing pane: the account's plan and billing state, this month's usage, the recordings the
/// service holds back with their retry, and the comparison of plans by period and currency, whose
/// buttons open the checkout or the billing portal (through `openURL`) for addresses the link
/// policy allows. It loads when first shown and again whenever the application becomes active.
class PlansBillingView : public QWidget {
    Q_OBJECT
public:
    PlansBillingView(APIClient &api, BillingLinkPolicy linkPolicy, std::function<void(const QUrl &)> openURL,
                     QWidget *parent = nullptr);
    ~PlansBillingView() override;

    PlansBillingModel &model() const { return *m_model; }
    const QString &interval() const { return m_interval; }
    const QString &currency() const { return m_currency; }
    /// Chooses the period or currency of the comparison; sends nothing.
    void setInterval(const QString &interval);
    void setCurrency(const QString &currency);

    /// The checkout of `plan`, or the billing portal without one, opened when the model hands back
    /// an allowed address.
    QCoro::Task<void> openBilling(std::optional<QString> plan);

    /// The texts of the visible rows, top to bottom, for tests and accessibility checks.
    QStringList visibleTexts() const;
    /// The usage bars: transcription, then AI actions (absent without data).
    QList<BillingUsageBar *> usageBars() const;
    /// The busy overlay (shown while a link request or a retry runs).
    QWidget *busyOverlay() const { return m_overlay; }
    QWidget *form() const { return m_form; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> firstLoad();
    void startOpenBilling(std::optional<QString> plan);
    void showState();
    void rebuildData();
    void showPrices();
    void showChoices();
    QWidget *accountSection(const BillingSnapshot &snapshot);
    QWidget *usageSection(const BillingSnapshot &snapshot);
    QWidget *savedRecordingsSection(const BillingSnapshot &snapshot);
    QWidget *planCard(const BillingPlan &plan, const BillingSnapshot &snapshot);
    QWidget *usageRow(const QString &title, qint64 used, qint64 limit, const QString &unit);
    static QWidget *transcriptionQualityRow(bool enhanced);

    PlansBillingModel *m_model;
    std::function<void(const QUrl &)> m_openURL;
    QString m_interval = QStringLiteral("month");
    QString m_currency = QStringLiteral("USD");
    bool m_didStartFirstLoad = false;

    QWidget *m_form = nullptr;
    QVBoxLayout *m_formLayout = nullptr;
    QWidget *m_loadingSection = nullptr;
    QWidget *m_dataSections = nullptr;
    QWidget *m_comparison = nullptr;
    QWidget *m_cards = nullptr;
    QButtonGroup *m_periods = nullptr;
    QComboBox *m_currencies = nullptr;
    /// Each card's price label with its plan's index in `m_shownPlans`.
    QList<QPair<int, QLabel *>> m_priceLabels;
    QList<BillingPlan> m_shownPlans;
    QWidget *m_noticeSection = nullptr;
    QLabel *m_notice = nullptr;
    QWidget *m_errorSection = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_overlay = nullptr;
};

} // namespace quendel
