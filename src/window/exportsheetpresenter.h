#pragma once

#include "export/transcriptexportsheet.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace quendel {

class APIClient;
class AccountViewState;

/// Presents the export sheet, window-modal over `host`'s window, while the window state holds an
/// export selection, and clears the selection when the sheet closes. A new selection replaces
/// the sheet of an earlier one.
class ExportSheetPresenter : public QObject {
    Q_OBJECT
public:
    /// `state`, `apiClient` and what `services` names must outlive the presenter.
    ExportSheetPresenter(AccountViewState &state, APIClient &apiClient, ExportSheetServices services, QWidget *host);

    /// What the sheets opened from now on work with.
    void setServices(ExportSheetServices services) { m_services = std::move(services); }

    /// The sheet shown, or null.
    TranscriptExportSheet *sheet() const { return m_sheet; }

Q_SIGNALS:
    /// The user closed the sheet of `selection` (not replaced by another selection).
    void closedByUser(const quendel::ExportSelection &selection);

private:
    void present();

    AccountViewState &m_state;
    APIClient &m_apiClient;
    ExportSheetServices m_services;
    QWidget *m_host;
    QPointer<TranscriptExportSheet> m_sheet;
};

} // namespace quendel
