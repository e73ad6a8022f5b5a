#include "standin/demooutputs.h"

#include <QHash>
#include <QStringList>

namespace quendel::standin {

namespace {

using json = nlohmann::json;

// The sentences of a demo meeting, "%1" standing for its title, per language.
const QHash<QString, QStringList> &meetingSentences()
{
    static const QHash<QString, QStringList> sentences = {
        {QStringLiteral("en"),
         {QStringLiteral("Thanks for joining. Let's go through %1."),
          QStringLiteral("Happy to. The notes from last time are in the shared folder."),
          QStringLiteral("Great, then we agree on the next steps and wrap up.")}},
        {QStringLiteral("de"),
         {QStringLiteral("Danke, dass ihr dabei seid. Gehen wir %1 durch."),
          QStringLiteral("Gern. Die Notizen vom letzten Mal liegen im gemeinsamen Ordner."),
          QStringLiteral("Gut, dann einigen wir uns auf die nächsten Schritte und schließen ab.")}},
        {QStringLiteral("fr"),
         {QStringLiteral("Merci d'être là. Passons en revue %1."),
          QStringLiteral("Avec plaisir. Les notes de la dernière fois sont dans le dossier partagé."),
          QStringLiteral("Parfait, alors mettons-nous d'accord sur la suite et concluons.")}},
        {QStringLiteral("es"),
         {QStringLiteral("Gracias por venir. Repasemos %1."),
          QStringLiteral("Con gusto. Las notas de la última vez están en la carpeta compartida."),
          QStringLiteral("Bien, entonces acordamos los próximos pasos y terminamos.")}},
    };
    return sentences;
}

std::string sentence(const QString &language, qsizetype index, const std::string &title)
{
    const QString text = meetingSentences().value(language).value(index);
    return (text.contains(QStringLiteral("%1")) ? text.arg(QString::fromStdString(title)) : text).toStdString();
}

} // namespace

json demoUtterances(const std::string &title)
{
    const QString english = QStringLiteral("en");
    return json::array({
        {{"speaker", "Speaker A"}, {"text", sentence(english, 0, title)}, {"start", 0}, {"end", 4200}},
        {{"speaker", "Speaker B"}, {"text", sentence(english, 1, title)}, {"start", 4200}, {"end", 9100}},
        {{"speaker", "Speaker A"}, {"text", sentence(english, 2, title)}, {"start", 9100}, {"end", 13500}},
    });
}

std::string demoSummaryMarkdown(const std::string &title)
{
    return "## " + title + "\n\n"
           "A short demo meeting: the team went through the open points and agreed on the next steps.\n\n"
           "### Decisions\n\n"
           "- Ship the export improvements next week\n"
           "- Keep the **weekly** check-in on Tuesdays\n\n"
           "### Owners\n\n"
           "| Topic | Owner | Due |\n"
           "|---|---|---|\n"
           "| Export | Robin | Friday |\n"
           "| Release notes | Sam | Monday |\n\n"
           "> The notes from last time are in the shared folder.\n\n"
           "```\n"
           "release: 2.4.0\n"
           "channel: stable\n"
           "```\n";
}

std::string demoAIOutputMarkdown(const std::string &action, const std::string &title)
{
    if (action == "notes")
        return "# Notes: " + title + "\n\n"
               "## Discussed\n\n"
               "1. The notes from last time\n"
               "2. The next steps\n\n"
               "> Great, then we agree on the next steps and wrap up.\n";
    if (action == "follow_up")
        return "**Subject:** Follow-up on " + title + "\n\n"
               "Hi all,\n\n"
               "thanks for joining. As agreed:\n\n"
               "- Robin ships the export work by *Friday*\n"
               "- Sam drafts the release notes\n\n"
               "> The notes from last time are in the shared folder.\n\n"
               "Best,\nSpeaker A\n";
    if (action == "outline")
        return "# " + title + "\n\n"
               "- Welcome\n"
               "  - Goals of the meeting\n"
               "- Review\n"
               "  - Notes from last time\n"
               "- Next steps\n";
    if (action == "action_items")
        return "## Action items\n\n"
               "| Item | Owner | Status |\n"
               "|---|---|---|\n"
               "| Ship the export work | Robin | Open |\n"
               "| Draft the release notes | Sam | Open |\n\n"
               "Release command:\n\n"
               "```sh\n"
               "git tag v2.4.0 && git push --tags\n"
               "```\n";
    return {};
}

json demoTranslatedUtterances(const json &utterances, const std::string &title, const QString &language)
{
    const QString code = language.trimmed().toLower();
    json translated = json::array();
    qsizetype index = 0;
    for (json utterance : utterances) {
        const bool known = meetingSentences().contains(code) && index < meetingSentences().value(code).size();
        utterance["text"] = known ? sentence(code, index, title)
                                  : "[" + code.toStdString() + "] " + utterance.value("text", std::string());
        translated.push_back(std::move(utterance));
        ++index;
    }
    return translated;
}

std::string demoFormattedTranscript(const json &utterances, const std::string &heading)
{
    std::string text = "## " + heading + "\n";
    for (const json &utterance : utterances)
        text += "\n**" + utterance.value("speaker", std::string()) + ":** " + utterance.value("text", std::string()) + "\n";
    return text;
}

} // namespace quendel::standin
