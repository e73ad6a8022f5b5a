#pragma once

#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;

namespace quendel {

class ActivityStatusSymbol;

/// One entry of the activity popup: status symbol, title, subtitle, an optional detail and an
/// optional progress bar.
class ActivityStatusRow : public QWidget {
    Q_OBJECT
public:
    ActivityStatusRow(const QString &title, const QString &subtitle, const std::optional<QString> &detail, bool hasError,
                      bool isReady, std::optional<double> progress, QWidget *parent = nullptr);

    /// Takes new values in place.
    void setStatus(const QString &title, const QString &subtitle, const std::optional<QString> &detail, bool hasError,
                   bool isReady, std::optional<double> progress);

    QString subtitle() const;
    /// The detail line; empty when none shows.
    QString detail() const;
    /// The progress bar; none while no progress shows.
    QProgressBar *progressBar() const;
    ActivityStatusSymbol &symbol() const { return *m_symbol; }

private:
    ActivityStatusSymbol *m_symbol;
    QLabel *m_title;
    QLabel *m_subtitle;
    QLabel *m_detail;
    QProgressBar *m_progress;
};

} // namespace quendel
