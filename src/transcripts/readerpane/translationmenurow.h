#pragma once

#include "transcripts/readerpane/menurowbutton.h"

namespace quendel {

/// A language row of the translation popover: the language's name and a trailing checkmark whose
/// space is kept when the row is not selected; the selected row has a faint accent fill (0.16).
class TranslationMenuRow : public MenuRowButton {
    Q_OBJECT
public:
    TranslationMenuRow(const QString &label, bool isSelected, QWidget *parent = nullptr);

    bool isSelected() const { return m_isSelected; }
    /// The checkmark's colour; fully transparent when not selected.
    QColor checkmarkColor() const;
    QColor backgroundColor() const override;

    static constexpr int checkmarkGap = 8;
    static constexpr qreal checkmarkSize = 11;

protected:
    int trailingWidth() const override;
    void paintTrailing(QPainter &painter, const QRectF &area) override;

private:
    bool m_isSelected;
};

} // namespace quendel
