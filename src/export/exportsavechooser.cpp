#include "export/exportsavechooser.h"

#include "core/localizedtext.h"

#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>
#include <QCoro/QCoroSignal>

namespace quendel {

namespace {

/// Carries the dialog's answer to the awaiting coroutine; also answers when the dialog goes away
/// unanswered (its window closed under it).
class ChooserAnswer : public QObject {
    Q_OBJECT
public:
    void give(std::optional<QString> path)
    {
        if (answered)
            return;
        answered = true;
        chosen = std::move(path);
        Q_EMIT ready();
    }

    bool answered = false;
    std::optional<QString> chosen;

Q_SIGNALS:
    void ready();
};

class FileDialogSaveChooser : public ExportSaveChooser {
public:
    QCoro::Task<std::optional<QString>> choose(QWidget *parent, QString suggestedName) override
    {
        ChooserAnswer answer;
        QPointer<ChooserAnswer> guarded(&answer);
        auto *dialog = new QFileDialog(parent, localizedEnglishText("Save Export"));
        dialog->setObjectName(QStringLiteral("exportSaveDialog"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        dialog->selectFile(suggestedName);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, guarded](int result) {
            const QStringList files = dialog->selectedFiles();
            if (guarded)
                guarded->give(result == QDialog::Accepted && !files.isEmpty() ? std::optional(files.first()) : std::nullopt);
        });
        QObject::connect(dialog, &QObject::destroyed, [guarded] {
            if (guarded)
                guarded->give(std::nullopt);
        });
        dialog->open();
        if (!answer.answered)
            co_await qCoro(&answer, &ChooserAnswer::ready);
        co_return std::optional<QString>(answer.chosen);
    }
};

} // namespace

ExportSaveChooser &ExportSaveChooser::fileDialog()
{
    static FileDialogSaveChooser chooser;
    return chooser;
}

} // namespace quendel

#include "exportsavechooser.moc"
