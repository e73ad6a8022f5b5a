/*
 * Turns Return or Enter into a button click, provided no modifier but the keypad's is held.
 */
#include "ui/design/returnclicks.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace quendel {

bool clickOnReturn(QAbstractButton &row, const QKeyEvent &event)
{
    if ((event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter) || event.modifiers() & ~Qt::KeypadModifier)
        return false;
    if (row.isEnabled() && !event.isAutoRepeat())
        row.click();
    // Auto-repeats and disabled rows report true without clicking.
    return true;
}

} // namespace quendel
