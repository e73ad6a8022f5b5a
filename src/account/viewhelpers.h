#pragma once

#include <QColor>
#include <QString>
#include <exception>

class QWidget;

namespace quendel {

/// The text to show and log for a caught failure: the error's own text, or a generic one for
/// something that is no exception of ours.
QString failureDescription(const std::exception_ptr &failure);

/// Draws `widget`'s text in `color`.
void setTextColor(QWidget *widget, const QColor &color);

} // namespace quendel
