/*
 * Builds the two HTML documents a browser gets as answers and returns them as plain strings. Both
 * take their wording from localizedText, with an English default, and escape it before it enters
 * the markup. The success page also carries the landing address and leaves for it at once, while
 * the not-found page depends on nothing but its text.
 */
#include "session/callbackpages.h"

#include "core/localizedtext.h"

namespace quendel {

QString makeCallbackSuccessPage(const QUrl &landingPage)
{
    // Translations are inserted as text, never as markup.
    const QString title =
        localizedText(QStringLiteral("auth.callback.title"), QStringLiteral("Quendel Login")).toHtmlEscaped();
    const QString heading =
        localizedText(QStringLiteral("auth.callback.success_title"), QStringLiteral("Login successful."))
            .toHtmlEscaped();
    const QString message =
        localizedText(QStringLiteral("auth.callback.success_message"), QStringLiteral("You can close this tab."))
            .toHtmlEscaped();
    // A fully encoded address holds no quote or angle bracket, so it is safe in the attribute and the script.
    const QString landing = QString::fromLatin1(landingPage.toEncoded(QUrl::FullyEncoded));
    // The address is used twice: the meta refresh works where scripts do not run, and
    // location.replace puts the landing page in place of this one in the tab's history, so Back
    // does not return to the redirect address. Every line with a placeholder gets its own single
    // arg call, so a percent sequence in the encoded address, such as "%20", is not taken for a
    // placeholder by a later one.
    const QStringList lines = {
        QStringLiteral("<!doctype html>"),
        QStringLiteral("<html>"),
        QStringLiteral("  <head>"),
        QStringLiteral("    <meta charset=\"utf-8\">"),
        QStringLiteral("    <title>%1</title>").arg(title),
        QStringLiteral("    <meta http-equiv=\"refresh\" content=\"0; url=%1\">").arg(landing),
        QStringLiteral("    <script>"),
        QStringLiteral("      window.location.replace(\"%1\");").arg(landing),
        QStringLiteral("    </script>"),
        QStringLiteral("    <style>"),
        QStringLiteral("      body { font-family: -apple-system, BlinkMacSystemFont, \"Helvetica Neue\", Helvetica, "
                       "Arial, sans-serif; text-align: center; padding: 40px; }"),
        QStringLiteral("      h1 { font-size: 20px; margin-bottom: 12px; }"),
        QStringLiteral("      p { font-size: 14px; color: #555; }"),
        QStringLiteral("    </style>"),
        QStringLiteral("  </head>"),
        QStringLiteral("  <body>"),
        QStringLiteral("    <h1>%1</h1>").arg(heading),
        QStringLiteral("    <p>%1</p>").arg(message),
        QStringLiteral("  </body>"),
        QStringLiteral("</html>"),
    };
    return lines.join(QLatin1Char('\n'));
}

QString makeCallbackNotFoundPage()
{
    const QString text =
        localizedText(QStringLiteral("auth.callback.not_found"), QStringLiteral("Not found.")).toHtmlEscaped();
    return QStringLiteral("<!doctype html>\n<html>\n  <body>%1</body>\n</html>").arg(text);
}

} // namespace quendel
