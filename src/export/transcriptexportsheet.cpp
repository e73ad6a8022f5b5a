#include "export/transcriptexportsheet.h"

#include "core/localizedtext.h"
#include "ui/design/plaintext.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendel {

QString exportContentTitle(const QString &contentType)
{
    static const QList<std::pair<QString, QString>> titles{
        {QStringLiteral("formatted_text"), QStringLiteral("Transcript")},
        {QStringLiteral("utterances"), QStringLiteral("Speakers and timestamps")},
        {QStringLiteral("summary"), QStringLiteral("Summary")},
        {QStringLiteral("notes"), QStringLiteral("Meeting notes")},
        {QStringLiteral("follow_up"), QStringLiteral("Follow up")},
        {QStringLiteral("outline"), QStringLiteral("Outline")},
        {QStringLiteral("action_items"), QStringLiteral("Action items")},
    };
    for (const auto &[type, title] : titles) {
        if (type == contentType)
            return localizedText(QStringLiteral("export.content.") + type, title);
    }
    return contentType;
}

TranscriptExportSheet::TranscriptExportSheet(APIClient &apiClient, ExportSelection selection, QWidget *parent)
    : QDialog(parent)
    , m_apiClient(apiClient)
    , m_selection(std::move(selection))
{
    setObjectName(QStringLiteral("TranscriptExportSheet"));
    setWindowTitle(localizedText(QStringLiteral("export.title"), QStringLiteral("Export")));
    setMinimumWidth(420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);

    auto *title = plainLabel(m_selection.title, this);
    QFont heading = title->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.25);
    heading.setWeight(QFont::DemiBold);
    title->setFont(heading);
    title->setWordWrap(true);
    layout->addWidget(title);

    auto *facts = new QFormLayout;
    const QString language = m_selection.language == QLatin1String("default")
        ? localizedText(QStringLiteral("export.language.original"), QStringLiteral("Original"))
        : m_selection.language;
    const std::pair<QString, QString> rows[] = {
        {localizedText(QStringLiteral("export.content"), QStringLiteral("Content")),
         exportContentTitle(m_selection.contentType)},
        {localizedText(QStringLiteral("export.language"), QStringLiteral("Language")), language},
        {localizedText(QStringLiteral("export.destination"), QStringLiteral("Destination")),
         transcriptExportDestinationTitle(m_selection.destination)},
    };
    for (const auto &[label, value] : rows) {
        auto *valueLabel = plainLabel(value, this);
        m_values.append(valueLabel);
        facts->addRow(label, valueLabel);
    }
    layout->addLayout(facts);

    auto *notice = new QLabel(
        localizedText(QStringLiteral("export.unavailable"), QStringLiteral("Exporting is not available in this version.")),
        this);
    notice->setObjectName(QStringLiteral("exportUnavailable"));
    notice->setEnabled(false);
    notice->setWordWrap(true);
    layout->addWidget(notice);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(localizedText(QStringLiteral("common.close"), QStringLiteral("Close")));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace quendel
