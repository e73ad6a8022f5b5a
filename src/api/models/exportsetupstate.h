#pragma once

#include "api/json/jsonobject.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace quendel {

/// The service's state of a browser setup session of an export.
struct ExportSetupState {
    QString id;
    /// "pending", "cancelled", "expired", or another word while the session is open.
    QString status;
    std::optional<QUrl> setupUrl;
    /// The export job, once the user confirmed in the browser.
    std::optional<QString> jobId;
    std::optional<QString> description;

    static ExportSetupState decode(const JsonObject &object);
};

} // namespace quendel
