#include "export/exportprimaryaction.h"

#include "core/localizedtext.h"

namespace quendel {

QString ExportSheetPhase::primaryTitle() const
{
    if (hasSetupPage && busy)
        return localizedEnglishText("Continue in browser");
    if (!hasResult && busy)
        return localizedEnglishText("Preparing your export…");
    if (!hasResult && hasPendingExport)
        return localizedEnglishText("Resume export");
    if (!hasResult)
        return isBrowserDestination ? localizedEnglishText("Continue") : localizedEnglishText("Export");
    return isBrowserDestination ? localizedEnglishText("Open document") : localizedEnglishText("Save file…");
}

bool ExportSheetPhase::canPerformPrimaryAction() const
{
    if (isDelivering)
        return false;
    if (busy && hasSetupPage)
        return true;
    if (hasResult)
        return true;
    if (busy)
        return false;
    return hasKeys;
}

} // namespace quendel
