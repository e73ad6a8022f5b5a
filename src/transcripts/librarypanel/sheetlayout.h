#pragma once

#include <QString>

class QDialog;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace quendel {

/// What the library's sheets share: a window-modal dialog whose rows stand in one column inset 24
/// on every side, `spacing` apart.
QVBoxLayout *makeSheetStack(QDialog &sheet, const QString &title, int spacing);

/// A heading of `symbol` (secondary colour) beside the title (20, semibold) over `subtitle` (13,
/// secondary), which the caller keeps to fill.
QHBoxLayout *makeSheetHeading(const QString &symbol, const QString &title, QLabel *subtitle);

/// A red error line that wraps; hidden until the caller shows it.
QLabel *makeSheetErrorLabel(const QString &objectName);

/// Gives a sheet its fixed `width` and the height its content needs at that width, so it never
/// stretches; call again whenever the content changes.
void fitSheetToContent(QWidget &sheet, int width);

} // namespace quendel
