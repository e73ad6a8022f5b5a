#pragma once

class QWidget;

namespace quendel {

/// Gives a sheet its fixed `width` and the height its content needs at that width, so it never
/// stretches; call again whenever the content changes.
void fitSheetToContent(QWidget &sheet, int width);

} // namespace quendel
