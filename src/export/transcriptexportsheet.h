#pragma once

#include "export/exportselection.h"

#include <QDialog>

class QLabel;

namespace quendel {

class APIClient;

/// The export sheet of one selection: what is exported (the transcript's title, the content, its
/// language and the destination) and a Close button. The export itself is not offered yet: the
/// place for its options stays visibly empty. Window-modal; Escape closes it.
class TranscriptExportSheet : public QDialog {
    Q_OBJECT
public:
    /// `apiClient` must outlive the sheet; the export flow sends through it.
    TranscriptExportSheet(APIClient &apiClient, ExportSelection selection, QWidget *parent = nullptr);

    const ExportSelection &selection() const { return m_selection; }
    /// The label and value lines under the title, in order: content, language, destination.
    QList<QLabel *> valueLabels() const { return m_values; }

private:
    APIClient &m_apiClient;
    ExportSelection m_selection;
    QList<QLabel *> m_values;
};

/// The words for an export's content type ("summary" → "Summary"); an unknown type as it is.
QString exportContentTitle(const QString &contentType);

} // namespace quendel
