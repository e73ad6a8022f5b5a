#pragma once

#include "api/models/transcriptexportdestination.h"

#include <QAbstractButton>

namespace quendel {

/// How a destination button is drawn in one state: the fill's, the border's and the whole button's
/// opacity. Selected buttons use the accent for fill (0.12) and border; unselected ones the surface
/// fill and the primary label colour.
struct ExportDestinationButtonStyle {
    bool isSelected = false;
    bool isHovered = false;
    bool isEnabled = true;
    bool isPressed = false;
    bool increasedContrast = false;

    qreal fillOpacity() const;
    qreal borderOpacity() const;
    qreal opacity() const;
};

/// One destination of the export panel: its symbol, title and subtitle, and a check mark when
/// selected. Checkable; hovering follows the pointer while the button is enabled.
class ExportDestinationButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ExportDestinationButton(TranscriptExportDestination destination, QWidget *parent = nullptr);

    TranscriptExportDestination destination() const { return m_destination; }
    /// The style of the button's current state.
    ExportDestinationButtonStyle buttonStyle() const;
    bool isHovered() const { return m_hovered && isEnabled(); }

    /// The symbol and subtitle of each destination.
    static QString symbolName(TranscriptExportDestination destination);
    static QString subtitle(TranscriptExportDestination destination);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateAccessibility();

    TranscriptExportDestination m_destination;
    bool m_hovered = false;
};

} // namespace quendel
