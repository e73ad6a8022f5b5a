#pragma once

#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

class QWidget;

namespace quendel {

/// Asks the user where to save an exported file. Tests put an answering chooser in its place.
class ExportSaveChooser {
public:
    virtual ~ExportSaveChooser() = default;
    /// The chosen path, or nothing when the user cancelled. `suggestedName` fills the name field; a
    /// path without the extension of `suggestedName` is given it.
    virtual QCoro::Task<std::optional<QString>> choose(QWidget *parent, QString suggestedName) = 0;

    /// The file dialog, opened window-modal over `parent` and awaited without a nested event loop.
    static ExportSaveChooser &fileDialog();
};

} // namespace quendel
