#pragma once

#include <QWidget>
#include <optional>

namespace quendel {

/// A faint rounded fill of the primary colour behind its children, with a hairline of the same
/// colour when a stroke opacity is given: the Ask views' search field, option list and passage card.
class AskRoundedPanel : public QWidget {
public:
    AskRoundedPanel(qreal radius, qreal fillOpacity, std::optional<qreal> strokeOpacity, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    qreal m_fillOpacity;
    std::optional<qreal> m_strokeOpacity;
};

} // namespace quendel
