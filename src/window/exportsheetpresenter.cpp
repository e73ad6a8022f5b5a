/*
 * Keeps one export sheet in step with the window state's export selection. present() runs at
 * construction and on each selection change, closing a sheet whose selection no longer matches and
 * opening one where it is needed. A sheet that finishes by itself clears the selection, which
 * leads back into present().
 */
#include "window/exportsheetpresenter.h"

#include "export/transcriptexportsheet.h"
#include "ui/design/sheetframe.h"
#include "window/accountviewstate.h"

#include <QWidget>

namespace quendel {

ExportSheetPresenter::ExportSheetPresenter(AccountViewState &state, APIClient &apiClient, ExportSheetServices services,
                                           QWidget *host)
    : QObject(host)
    , m_state(state)
    , m_apiClient(apiClient)
    , m_services(std::move(services))
    , m_host(host)
{
    connect(&state, &AccountViewState::exportSelectionChanged, this, &ExportSheetPresenter::present);
    // Covers a selection that was set before this object connected.
    present();
}

void ExportSheetPresenter::present()
{
    const std::optional<ExportSelection> &selection = m_state.exportSelection();
    if (m_sheet && (!selection || m_sheet->selection() != *selection)) {
        // Forgotten first, so its closing does not clear the new selection.
        TranscriptExportSheet *old = m_sheet;
        m_sheet = nullptr;
        old->close();
    }
    if (!selection || m_sheet)
        return;
    auto *sheet = new TranscriptExportSheet(m_apiClient, *selection, m_services, m_host->window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    SheetFrame::attach(*sheet);
    sheet->setWindowModality(Qt::WindowModal);
    m_sheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // A sheet that present() has replaced or dropped is no longer m_sheet, so its closing
        // neither clears the state nor emits closedByUser.
        if (m_sheet != sheet)
            return;
        // Copied before the state is cleared, because clearing re-enters present(), which lets go
        // of this sheet.
        const ExportSelection closed = sheet->selection();
        m_state.setExportSelection(std::nullopt);
        Q_EMIT closedByUser(closed);
    });
    sheet->open();
}

} // namespace quendel
