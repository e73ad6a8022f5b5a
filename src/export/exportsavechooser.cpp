#include "export/exportsavechooser.h"

#include "core/localizedtext.h"
#include "export/exportfilename.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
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

/// The file dialog that gives a name the user typed without the file's extension that extension
/// back, in its name field before it checks the name: a file of that name is then replaced only
/// once the user agreed.
class ExportFileDialog : public QFileDialog {
public:
    ExportFileDialog(QWidget *parent, const QString &extension)
        : QFileDialog(parent, localizedEnglishText("Save Export"))
        , m_extension(extension)
    {
    }

    void accept() override
    {
        auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        const QString chosen = selectedFiles().value(0);
        // A folder's name opens the folder; quoted names are the user's own list.
        if (name && !m_extension.isEmpty() && !chosen.isEmpty() && !QFileInfo(chosen).isDir()
            && !name->text().contains(u'"') && !chosen.endsWith(m_extension, Qt::CaseInsensitive))
            name->setText(name->text() + m_extension);
        QFileDialog::accept();
    }

private:
    QString m_extension;
};

/// The folder the dialog opens in: Documents where it exists, else the home folder. A folder the
/// dialog cannot open would leave it in the process's working folder, wherever that is.
QString startFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

class FileDialogSaveChooser : public ExportSaveChooser {
public:
    QCoro::Task<std::optional<QString>> choose(QWidget *parent, QString suggestedName) override
    {
        ChooserAnswer answer;
        QPointer<ChooserAnswer> guarded(&answer);
        auto *dialog = new ExportFileDialog(parent, ExportFileName::extensionOf(suggestedName));
        dialog->setObjectName(QStringLiteral("exportSaveDialog"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setDirectory(startFolder());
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
