#pragma once

#include "transcripts/readerpane/menurowbutton.h"

namespace quendel {

/// A text row of the reader's more-actions popover, in semibold.
class HeaderActionMenuRow : public MenuRowButton {
    Q_OBJECT
public:
    explicit HeaderActionMenuRow(const QString &title, QWidget *parent = nullptr);
};

} // namespace quendel
