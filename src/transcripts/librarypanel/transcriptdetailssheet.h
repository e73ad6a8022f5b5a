#pragma once

#include "api/models/transcriptdetail.h"
#include "api/models/transcriptsummary.h"

#include <QDialog>
#include <QList>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace quendel {

class ActivityIndicator;

/// One label and value of the details sheet.
struct TranscriptDetailsRow {
    QString label;
    QString value;
    bool isMonospaced = false;

    bool operator==(const TranscriptDetailsRow &) const = default;
};

/// "Transcript Details": the facts of one transcript as label and value rows (title, collection,
/// length, source, creation, star, identifiers, counts and, with access facts, workspace, owner,
/// creator and access), from the full record where it is loaded and from the list row otherwise.
/// Window-modal, 520 wide, read-only; "Done" (Return) closes it. The window updates it as the
/// full record arrives.
class TranscriptDetailsSheet : public QDialog {
    Q_OBJECT
public:
    TranscriptDetailsSheet(QWidget *parent, TranscriptSummary summary, std::optional<TranscriptDetail> detail,
                           bool isLoading, std::optional<QString> errorMessage);

    /// Shows newer values of the full record, the loading flag and the error.
    void update(std::optional<TranscriptDetail> detail, bool isLoading, std::optional<QString> errorMessage);

    /// The rows, in order: 12, or 16 when access facts are known.
    static QList<TranscriptDetailsRow> rows(const TranscriptSummary &summary, const std::optional<TranscriptDetail> &detail);
    /// "00:59", "59:59", "1:00:00"; negative seconds count as 0.
    static QString formatTranscriptDuration(qint64 seconds);

    /// The value labels and dividers as shown, for checks.
    QList<QLabel *> valueLabels() const { return m_values; }
    int dividerCount() const { return m_dividers; }
    QLabel *loadingLabel() const { return m_loading; }
    QLabel *errorLabel() const { return m_error; }

private:
    void rebuild();

    TranscriptSummary m_summary;
    std::optional<TranscriptDetail> m_detail;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    QLabel *m_subtitle = nullptr;
    QWidget *m_loadingRow = nullptr;
    QLabel *m_loading = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_block = nullptr;
    QVBoxLayout *m_blockLayout = nullptr;
    QList<QLabel *> m_values;
    int m_dividers = 0;
};

} // namespace quendel
