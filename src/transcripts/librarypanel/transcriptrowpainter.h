#pragma once

#include "api/models/transcriptsummary.h"
#include "platform/appearance/appearanceprovider.h"

#include <QColor>
#include <QDateTime>
#include <QRect>
#include <QTimeZone>

class QPainter;

namespace quendel {

/// Measures and draws one transcript row: the title (with an amber "★ " when starred), the date
/// line when the creation time is known and the ownership line when there is one, inset 12 × 8 on
/// a rounded background (radius 8) that shows selection and hover. At least 48 high.
class TranscriptRowPainter {
public:
    struct Look {
        bool selected = false;
        /// How far the hover look has faded in: 0 not hovered, 1 hovered.
        qreal hover = 0;
        ColorScheme scheme = ColorScheme::Light;
    };

    static constexpr int minimumHeight = 48;
    static constexpr int horizontalInset = 12;
    static constexpr int verticalInset = 8;
    static constexpr int lineSpacing = 4;

    /// The colour of the star mark: sRGB (0.95, 0.76, 0.2).
    static QColor starColor();
    /// The row's background for `look`; transparent when neither selected nor hovered.
    static QColor backgroundColor(Look look);

    /// The row's height: one of three (title; with date line; with ownership line as well).
    static int height(const TranscriptSummary &transcript);
    /// Draws the row into `rect`; dates are judged at `now` in `zone`.
    static void paint(QPainter &painter, const QRect &rect, const TranscriptSummary &transcript, Look look,
                      const QDateTime &now, const QTimeZone &zone);
};

} // namespace quendel
