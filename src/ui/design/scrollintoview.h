#pragma once

class QWidget;

namespace quendel {

/// Scrolls every scroll area that holds `widget`, the innermost first, until the widget lies inside
/// its viewport (with a small margin where there is room). Qt does this only for a focus moved by
/// its own Tab handling in a `QScrollArea`; a focus the application moves, or one in a scroll area
/// that lays out its own children (the reader's rows), needs it said. Item views and text views
/// scroll to their current place themselves and are left alone. Main thread.
void scrollIntoView(QWidget &widget);

} // namespace quendel
