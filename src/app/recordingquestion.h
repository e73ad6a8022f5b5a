#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace quendel {

/// A question of the recording flow over `window` (over every window when none): plain text,
/// titled with the application's name, modal to the window and deleted once closed. The caller
/// adds the texts and buttons and opens it.
QMessageBox *makeRecordingQuestion(QWidget *window, const QString &objectName, QMessageBox::Icon icon);

} // namespace quendel
