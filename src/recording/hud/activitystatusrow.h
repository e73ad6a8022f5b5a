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

    QString subtitle() const;
    /// The detail line; empty when none shows.
    QString detail() const;
    QProgressBar *progressBar() const { return m_progress; }
    ActivityStatusSymbol &symbol() const { return *m_symbol; }

private:
    ActivityStatusSymbol *m_symbol;
    QLabel *m_subtitle;
    QLabel *m_detail = nullptr;
    QProgressBar *m_progress = nullptr;
};

} // namespace quendel
