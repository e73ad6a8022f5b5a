#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

namespace quendel {

/// The application's display language as the preferences pane shows it: the language of the
/// installed translation (`translationLanguage`), else the current locale's name, named by ICU in
/// the current locale with each word capitalised; the code itself when nothing names it.
QString appLanguageDisplayName(const QString &translationLanguage = {}, const QLocale &locale = QLocale());

/// The desktop's own language settings, opened by a known launcher with a fixed argument list.
struct DesktopLanguageSettings {
    QString program;
    QStringList arguments;

    /// GNOME's "gnome-control-center region" or Plasma's "systemsettings kcm_regionandlang", the
    /// current desktop's first; none when neither is installed.
    static std::optional<DesktopLanguageSettings> find();
    /// Starts the launcher detached, never through a shell.
    bool open() const;
};

} // namespace quendel
