#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace quendel {

// Qt reads a text whose first line holds a tag as HTML (and loads the images it names), so text
// that comes from the service or from other people goes through these.

/// A label that shows `text` as it is written, never as HTML.
QLabel *plainLabel(const QString &text = {}, QWidget *parent = nullptr);

/// A tooltip that shows `text` as it is written: tooltips have no plain-text mode, so the text is
/// escaped and marked as rich text.
QString plainRichText(const QString &text);

} // namespace quendel
