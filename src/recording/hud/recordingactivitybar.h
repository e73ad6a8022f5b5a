#pragma once

#include "recording/hud/recordingactivitysummary.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>

class QFrame;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace quendel {

class ActivityStatusRow;
class ActivityStatusSymbol;
class RecordingViewModel;
class TranscriptionActivity;

/// The main window's compact summary of recordings after they leave the recorder: a capsule
/// with a status symbol, a title while something is announced and a count, opening a popup with
/// one row per entry. Absent (takes no space) while there is nothing to show.
class RecordingActivityBar : public QAbstractButton {
    Q_OBJECT
public:
    RecordingActivityBar(RecordingViewModel &model, TranscriptionActivity &activity, QWidget *parent = nullptr);
    ~RecordingActivityBar() override;

    RecordingActivitySummary summary() const;
    bool isExpanded() const;
    void setExpanded(bool expanded);
    /// The title beside the symbol; empty while hidden.
    QString shownTitle() const;
    /// The count badge; empty while hidden (one entry).
    QString badgeText() const;
    ActivityStatusSymbol &symbol() const { return *m_symbol; }
    /// The popup's rows, the recording's first when it has one.
    QList<ActivityStatusRow *> rows() const;
    /// The dismiss buttons of the popup, one per finished item, by item id.
    QList<QAbstractButton *> dismissButtons() const;
    QAbstractButton *openControlsButton() const;
    /// How long the upload's title shows after the recording state changes.
    void setEmphasisDuration(std::chrono::milliseconds duration) { m_emphasis.setInterval(duration); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    /// One transcription item's row in the popup.
    struct ItemRow {
        QString id;
        QWidget *widget = nullptr;
        QFrame *divider = nullptr;
        ActivityStatusRow *status = nullptr;
        QToolButton *dismiss = nullptr;
    };

    void refresh();
    void makeRecordingSection();
    ItemRow makeItemRow(const QString &id);
    void updatePopup();
    void hudStateChanged();

    RecordingViewModel &m_model;
    TranscriptionActivity &m_activity;
    ActivityStatusSymbol *m_symbol;
    QLabel *m_title;
    QLabel *m_badge;
    QFrame *m_popup;
    QVBoxLayout *m_popupLayout;
    QWidget *m_popupContent = nullptr;
    QWidget *m_recordingSection = nullptr;
    ActivityStatusRow *m_recordingRow = nullptr;
    QAbstractButton *m_openControls = nullptr;
    QList<ItemRow> m_itemRows;
    bool m_uploadEmphasized = true;
    QTimer m_emphasis;
};

} // namespace quendel
