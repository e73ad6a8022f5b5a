#pragma once

#include <QWidget>
#include <optional>

namespace quendel {

/// The 18-point status symbol of the activity bar and its rows: an orange exclamation for an
/// error, a green check when ready, a progress ring while a fraction is known, else a waveform.
class ActivityStatusSymbol : public QWidget {
    Q_OBJECT
public:
    explicit ActivityStatusSymbol(QWidget *parent = nullptr);

    void setStatus(bool hasError, bool isReady, std::optional<double> progress);
    /// The symbol drawn, or an empty name while the ring shows.
    QString symbolName() const;
    /// The ring's filled share, clamped to 0…1; none without a ring.
    std::optional<double> ringFraction() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_hasError = false;
    bool m_isReady = false;
    std::optional<double> m_progress;
};

} // namespace quendel
