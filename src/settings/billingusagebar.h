#pragma once

#include <QWidget>

namespace quendel {

/// A thin painted progress bar of this month's usage: `value` of `total`, never overfilled.
class BillingUsageBar : public QWidget {
    Q_OBJECT
public:
    explicit BillingUsageBar(QWidget *parent = nullptr);

    /// The total is `limit`, or 1 when the limit is 0 or less; the value is `used` capped at it.
    void setUsage(qint64 used, qint64 limit);
    qint64 value() const { return m_value; }
    qint64 total() const { return m_total; }

    QSize sizeHint() const override { return {160, 6}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_value = 0;
    qint64 m_total = 1;
};

} // namespace quendel
