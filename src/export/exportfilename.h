#pragma once

#include <QString>
#include <optional>

namespace quendel {

/// The name an exported file is offered and saved under. The file dialog and the file system read
/// some characters specially, so the offered name avoids them: the dialog takes text between '"'
/// as a list of names and saves the first, a leading '~' as a home folder and a leading ':' as a
/// resource; a leading '.' hides the file and a leading '-' reads as an option to commands.
class ExportFileName {
public:
    /// The name offered for the service's `fileName`: its last part after any "/" or "\\", without
    /// control and format characters (NUL, bidi overrides, zero-width spaces) but for joiners
    /// between letters, marks or emoji, '"' written as "'", without surrounding spaces and leading
    /// '-', '.', '~' or ':', cut to 255 bytes of UTF-8 with its extension kept and no space or loose
    /// joiner at the cut. Where nothing is left of the name before its extension (or there is no
    /// name at all), "Transcript" takes its place: the name is never empty or hidden. A suggested
    /// name suggests itself.
    static QString suggested(const std::optional<QString> &fileName);

    /// The extension of `name` with its dot (".md"), or nothing when it has none: a suffix after
    /// the last dot, of 1 to 16 characters, that is not the whole name.
    static QString extensionOf(const QString &name);
};

} // namespace quendel
