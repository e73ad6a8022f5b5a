/*
 * Shows the recording model's state as a tinted capsule and forwards clicks to that model. The
 * button keeps no recording state of its own: the model's signals lead to one refresh that sets
 * the title, accessible name, tooltip and enabled state, while the tint is read from the model at
 * paint time. A child label holds the title and symbol, above the capsule painted here.
 */
#include "window/recordtoolbarbutton.h"

#include "core/localizedtext.h"
#include "recording/flow/recordingviewmodel.h"
#include "transcripts/librarypanel/recordbuttonlabel.h"
#include "ui/design/theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace quendel {

namespace {

constexpr int horizontalPadding = 14;
constexpr int verticalPadding = 5;

} // namespace

RecordToolbarButton::RecordToolbarButton(RecordingViewModel &model, QWidget *parent)
    : QAbstractButton(parent)
    , m_model(model)
    , m_label(new RecordButtonLabel(this))
{
    setObjectName(QStringLiteral("recordToolbarButton"));
    setCursor(Qt::PointingHandCursor);
    // Makes entering and leaving repaint the button, since the capsule's fill depends on
    // underMouse().
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row->addWidget(m_label, 0, Qt::AlignCenter);

    connect(this, &QAbstractButton::clicked, &m_model, &RecordingViewModel::performPrimaryAction);
    for (auto signal : {&RecordingViewModel::hudStateChanged, &RecordingViewModel::isRecordingChanged,
                        &RecordingViewModel::isBusyChanged, &RecordingViewModel::elapsedChanged})
        connect(&m_model, signal, this, &RecordToolbarButton::refresh);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // The signals report only later changes, so the state at construction is read here.
    refresh();
}

QString RecordToolbarButton::title() const
{
    return m_label->title();
}

QString RecordToolbarButton::symbolName() const
{
    return m_label->symbolName();
}

const DynamicColor &RecordToolbarButton::tint() const
{
    return m_model.isRecording() ? palette::workspaceRecordingColor : palette::workspaceAccentColor;
}

void RecordToolbarButton::refresh()
{
    // The title names what a click does in the model's one state, as the HUD and the menu do:
    // a paused recording resumes, a send under way or failed brings the HUD back.
    const RecordingHUDState state = m_model.hudState();
    const bool uploading = state == RecordingHUDState::Uploading;
    // A running recording outweighs a paused HUD state: the title then offers stopping, not
    // resuming.
    const bool paused = state == RecordingHUDState::Paused && !m_model.isRecording();
    QString title;
    // Uploading and failed are tested first, so they give the status title even while
    // isRecording() is true.
    if (uploading || state == RecordingHUDState::Failed)
        title = localizedText(QStringLiteral("recording.action.view_status"), QStringLiteral("Recording Status"));
    else if (m_model.isRecording())
        title = localizedText(QStringLiteral("recording.action.stop_with_elapsed"), QStringLiteral("Stop %1"),
                              {m_model.toolbarElapsedText()});
    else if (paused)
        title = localizedText(QStringLiteral("recording.action.resume_title"), QStringLiteral("Resume Recording"));
    else
        title = localizedText(QStringLiteral("recording.action.start_title"), QStringLiteral("Start Recording"));
    m_label->setTitle(title);
    m_label->setRecording(m_model.isRecording());
    setAccessibleName(title);
    setToolTip(m_model.isRecording() ? localizedText(QStringLiteral("recording.action.stop"), QStringLiteral("Stop recording"))
               : paused              ? localizedText(QStringLiteral("recording.hud.resume.help"), QStringLiteral("Resume recording"))
                                     : localizedText(QStringLiteral("recording.action.start"), QStringLiteral("Start recording")));
    // During an upload the button stays usable: it brings the HUD with the upload's state back.
    setEnabled(!m_model.isBusy() || uploading);
    // The title's width changes with the state and the elapsed time, and the size policy is fixed,
    // so the layout must ask for sizeHint() again.
    updateGeometry();
    update();
}

QSize RecordToolbarButton::sizeHint() const
{
    const QSize label = m_label->sizeHint();
    // The padding counts once for each side, matching the row's margins: a label of 100 by 20
    // gives a button of 128 by 30.
    return {label.width() + 2 * horizontalPadding, label.height() + 2 * verticalPadding};
}

void RecordToolbarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled is tested before pressed. The opacity belongs to this painter, so it fades the
    // capsule and not the child label.
    painter.setOpacity(!isEnabled() ? 0.45 : isDown() ? 0.75 : 1.0);
    const Theme &theme = Theme::shared();
    // A pen 1 wide straddles its path, so the half-unit inset keeps the whole outline inside the
    // widget.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height as the corner radius turns both ends into semicircles.
    const qreal radius = capsule.height() / 2;
    // A tinted glass capsule: the tint shows through, the label keeps the primary text colour.
    painter.setPen(QPen(theme.color(tint(), 0.55), 1));
    painter.setBrush(theme.color(tint(), underMouse() && isEnabled() ? 0.3 : 0.2));
    painter.drawRoundedRect(capsule, radius, radius);
}

} // namespace quendel
