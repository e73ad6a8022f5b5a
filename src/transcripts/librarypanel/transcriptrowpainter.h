#pragma once

#include "api/models/transcriptsummary.h"
#include "platform/appearance/appearanceprovider.h"

#include <QCache>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QRect>
#include <QStaticText>
#include <QTimeZone>

class QPainter;

namespace quendel {

/// Measures and draws transcript rows: the title (with an amber "★ " when starred), the date line
/// when the creation time is known and the ownership line when there is one, inset 12 × 8 on a
/// rounded background (radius 8) that shows selection and hover. At least 48 high.
/// The texts of the rows drawn lately stay laid out (keyed by the transcript, checked against
/// everything they show), so a row drawn again costs only its drawing.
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

    TranscriptRowPainter();

    /// The colour of the star mark: sRGB (0.95, 0.76, 0.2).
    static QColor starColor();
    /// The row's background for `look`; transparent when neither selected nor hovered.
    static QColor backgroundColor(Look look);

    /// The row's height: one of three (title; with date line; with ownership line as well).
    static int height(const TranscriptSummary &transcript);
    /// Draws the row into `rect`; dates are judged at `now` in `zone`.
    void paint(QPainter &painter, const QRect &rect, const TranscriptSummary &transcript, Look look,
               const QDateTime &now, const QTimeZone &zone);

private:
    /// A row's texts laid out for one width, and what they were made from.
    struct Prepared {
        QString headline;
        bool starred = false;
        std::optional<double> createdAt;
        std::optional<TranscriptAccessMetadata> access;
        bool selected = false;
        int width = 0;
        QDate today;
        QStaticText star;
        QStaticText title;
        QStaticText date;
        QStaticText ownership;
        bool hasDate = false;
        bool hasOwnership = false;
    };
    const Prepared &prepared(const TranscriptSummary &transcript, bool selected, int width, const QDateTime &now,
                             const QTimeZone &zone);
    /// Today in `zone`; the day's bounds are kept, so most calls convert nothing.
    QDate today(const QDateTime &now, const QTimeZone &zone);
    QStaticText laidOut(const QString &text, const QFont &font, int width) const;

    QFont m_titleFont;
    QFont m_selectedTitleFont;
    QFont m_starFont;
    QFont m_lineFont;
    QCache<QString, Prepared> m_rows;
    QTimeZone m_zone;
    qint64 m_dayStart = 0;
    qint64 m_dayEnd = 0;
    QDate m_today;
};

} // namespace quendel
