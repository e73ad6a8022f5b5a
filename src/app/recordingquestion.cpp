#include "app/recordingquestion.h"

#include "core/localizedtext.h"

#include <QWidget>

namespace quendel {

QMessageBox *makeRecordingQuestion(QWidget *window, const QString &objectName, QMessageBox::Icon icon)
{
    auto *question = new QMessageBox(window);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setObjectName(objectName);
    question->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    question->setIcon(icon);
    question->setTextFormat(Qt::PlainText);
    question->setWindowTitle(localizedText(QStringLiteral("app.name"), QStringLiteral("Quendel")));
    return question;
}

} // namespace quendel
