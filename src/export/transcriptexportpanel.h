#pragma once

#include "api/endpoints/exportrecords.h"
#include "api/models/transcriptexportdestination.h"

#include <QList>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quendel {

class ActivityIndicator;
class ExportDestinationButton;
class WorkspaceActionButton;

/// Everything the export panel shows; the sheet computes it from its state.
struct ExportPanelInputs {
    QString title;
    QString section;
    TranscriptExportDestination destination = TranscriptExportDestination::Pdf;
    std::optional<ExportConnection> connection;
    bool isBusy = false;
    bool isInitializing = false;
    bool hasPendingExport = false;
    bool isComplete = false;
    QString message;
    bool messageIsError = false;
    QString primaryTitle;
    bool canPerformPrimaryAction = false;
};

/// The body of the export sheet: the header with "Export" and a close button, the card naming the
/// transcript and section, the six destinations, one status line (the message, else the
/// connection of the chosen destination), and the footer with "Create another export",
/// Cancel/Close and the primary action. It keeps no state of its own but hovering: `setInputs`
/// updates every widget in place, and the user's choices come back as signals.
class TranscriptExportPanel : public QWidget {
    Q_OBJECT
public:
    explicit TranscriptExportPanel(QWidget *parent = nullptr);

    void setInputs(const ExportPanelInputs &inputs);
    const ExportPanelInputs &inputs() const { return m_inputs; }

    /// The hint shown for `destination` when no connected account is shown.
    static QString destinationHint(TranscriptExportDestination destination);

    QList<ExportDestinationButton *> destinationButtons() const { return m_destinations; }
    ExportDestinationButton *destinationButton(TranscriptExportDestination destination) const;
    QWidget *destinationGrid() const { return m_grid; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *sectionLabel() const { return m_section; }
    QWidget *messageRow() const { return m_messageRow; }
    QLabel *messageLabel() const { return m_message; }
    ActivityIndicator *messageSpinner() const { return m_messageSpinner; }
    QLabel *messageSymbol() const { return m_messageSymbol; }
    QWidget *connectionRow() const { return m_connectionRow; }
    QLabel *connectionSymbol() const { return m_connectionSymbol; }
    /// The connection row's lines that are shown, top to bottom.
    QStringList connectionLines() const;
    QPushButton *restartButton() const { return m_restart; }
    ActivityIndicator *initializingSpinner() const { return m_initializing; }
    WorkspaceActionButton *secondaryButton() const { return m_secondary; }
    WorkspaceActionButton *primaryButton() const { return m_primary; }
    QWidget *closeButton() const { return m_close; }

Q_SIGNALS:
    void destinationChosen(quendel::TranscriptExportDestination destination);
    void primaryActionRequested();
    void restartRequested();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildHeader(QVBoxLayout *content);
    void buildCard(QVBoxLayout *content);
    void buildDestinations(QVBoxLayout *content);
    void buildStatus(QVBoxLayout *content);
    void buildFooter(QVBoxLayout *outer);
    void updateTitle();
    void updateStatus();
    void updateColors();

    ExportPanelInputs m_inputs;
    QLabel *m_title = nullptr;
    QLabel *m_section = nullptr;
    QWidget *m_grid = nullptr;
    QList<ExportDestinationButton *> m_destinations;
    QWidget *m_messageRow = nullptr;
    ActivityIndicator *m_messageSpinner = nullptr;
    QLabel *m_messageSymbol = nullptr;
    QLabel *m_message = nullptr;
    QWidget *m_connectionRow = nullptr;
    QLabel *m_connectionSymbol = nullptr;
    QLabel *m_account = nullptr;
    QLabel *m_target = nullptr;
    QLabel *m_connectionNote = nullptr;
    QPushButton *m_restart = nullptr;
    ActivityIndicator *m_initializing = nullptr;
    WorkspaceActionButton *m_secondary = nullptr;
    WorkspaceActionButton *m_primary = nullptr;
    QWidget *m_close = nullptr;
    QList<QLabel *> m_secondaryTexts;
};

} // namespace quendel
