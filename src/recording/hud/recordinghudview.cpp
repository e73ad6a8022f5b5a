/*
 * Draws the recording HUD in two forms, full and minimized, kept side by side in a stacked layout.
 * Signals from the view model, the transcription activity, the presentation and the appearance
 * lead to `refresh()`, which derives the display from current values instead of tracking what
 * changed; a tick of the elapsed time updates just the time labels. Clicks go the other way:
 * buttons and menu entries call the view model or the presentation, and the result comes back
 * through those signals. Controls are built once in the constructor, so a refresh only shows,
 * hides, enables and relabels them.
 */
#include "recording/hud/recordinghudview.h"

#include "calendar/calendarcaptureaccessory.h"
#include "core/localizedtext.h"
#include "recording/flow/recordingviewmodel.h"
#include "recording/flow/transcriptionactivity.h"
#include "recording/hud/hudactionbutton.h"
#include "recording/hud/hudstyle.h"
#include "recording/hud/hudwaveformview.h"
#include "recording/hud/recordinghudmenu.h"
#include "recording/hud/recordinghudpresentation.h"
#include "ui/design/activityindicator.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "ui/design/plaintext.h"

#include <QAccessible>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QVariantAnimation>
#include <QWindow>
#include <optional>

namespace quendel {
namespace {

using State = RecordingHUDState;

QString hudText(const char *key, const char *english)
{
    return localizedText(QString::fromLatin1(key), QString::fromUtf8(english));
}

/// The 8-point status dot: red while recording, dim white otherwise.
class StatusDot : public QWidget {
public:
    explicit StatusDot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(8, 8);
    }
    void setRecording(bool recording)
    {
        m_recording = recording;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_recording ? hud::recordingColor() : hud::white(0.55));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    bool m_recording = false;
};

/// The round chevron button that opens the options menu; its fill brightens while hovered.
class OptionsButton : public QAbstractButton {
public:
    explicit OptionsButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedSize(24, 24);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        const QString label = hudText("recording.hud.options", "Recording options");
        setAccessibleName(label);
        setToolTip(label);
        m_fade.setEasingCurve(QEasingCurve::InOutQuad);
        connect(&m_fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

protected:
    void enterEvent(QEnterEvent *event) override
    {
        fadeTo(0.2);
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        fadeTo(0.1);
        QAbstractButton::leaveEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // While a fade runs its current value is painted, otherwise the resting fill. With reduced
        // motion no fade is started, so the new fill shows at once.
        const qreal fill = m_fade.state() == QAbstractAnimation::Running ? m_fade.currentValue().toDouble() : m_fill;
        painter.setPen(Qt::NoPen);
        painter.setBrush(hud::white(fill));
        painter.drawEllipse(QRectF(rect()));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(hud::white(0.12), 0.75));
        // A pen is centred on its path, so insetting by half of the 0.75 width keeps the whole
        // ring inside the 24-point square.
        painter.drawEllipse(QRectF(rect()).adjusted(0.375, 0.375, -0.375, -0.375));
        symbols::paint(painter, QRectF(rect()), QStringLiteral("chevron.down"), Qt::white, 11);
    }

private:
    // Moves the fill from the previous target to a new one over 180 ms. `m_fill` takes the target
    // before the fade starts, so `paintEvent` already has the right value to fall back on when the
    // fade ends.
    void fadeTo(qreal fill)
    {
        const qreal from = m_fill;
        m_fill = fill;
        // `start()` does nothing on a running animation; without the stop, a pointer that leaves
        // during the fade-in would not get its fade-out.
        m_fade.stop();
        if (Theme::shared().appearance().reduceMotion()) {
            update();
            return;
        }
        m_fade.setDuration(180);
        m_fade.setStartValue(from);
        m_fade.setEndValue(fill);
        m_fade.start();
    }

    qreal m_fill = 0.1;
    QVariantAnimation m_fade;
};

/// The status capsule of the action area: a spinner or a symbol, then up to two lines of text.
/// It stays for the view's life and takes each new message in place.
class StatusCapsule : public QWidget {
public:
    explicit StatusCapsule(QWidget *parent)
        : QWidget(parent)
    {
        setMinimumHeight(30);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 4, 10, 4);
        row->setSpacing(8);
        m_spinner = new ActivityIndicator(12, this);
        row->addWidget(m_spinner, 0, Qt::AlignVCenter);
        m_icon = new QLabel(this);
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
        m_label = new QLabel(this);
        m_label->setTextFormat(Qt::PlainText);
        m_label->setFont(Theme::uiFont(10.5, QFont::Medium));
        m_label->setWordWrap(true);
        // Room for two lines plus 2 pixels: with a line spacing of 14 the label may grow to 30.
        // Longer messages are cut off instead of pushing the HUD's content apart.
        m_label->setMaximumHeight(QFontMetrics(m_label->font()).lineSpacing() * 2 + 2);
        row->addWidget(m_label, 1);
    }

    /// A spinner when `symbol` is empty.
    void showMessage(const QString &message, const QString &symbol)
    {
        m_label->setText(message);
        // The icon is rendered only when the symbol differs or none has been drawn yet. An empty
        // symbol leaves the old pixmap in the hidden label but is still remembered, so going from
        // a checkmark to the spinner and back renders the checkmark again.
        if (symbol != m_symbol || m_icon->pixmap().isNull()) {
            m_symbol = symbol;
            if (!symbol.isEmpty())
                m_icon->setPixmap(symbols::icon(symbol, Qt::white).pixmap(12, 12));
        }
        // Exactly one of spinner and icon is shown, and the hidden one takes no room in the row.
        m_spinner->setHidden(!symbol.isEmpty());
        m_icon->setHidden(symbol.isEmpty());
        setHidden(false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hud::white(0.08));
        const QRectF bounds(rect());
        // A one-line capsule 30 high gets radius 15 and so fully round ends; a taller one keeps 15
        // and becomes a rounded rectangle.
        painter.drawRoundedRect(bounds, std::min(15.0, bounds.height() / 2), std::min(15.0, bounds.height() / 2));
    }

private:
    ActivityIndicator *m_spinner;
    QLabel *m_icon;
    QLabel *m_label;
    QString m_symbol;
};

QLabel *makeLabel(const QString &value, const QFont &font, QWidget *parent)
{
    auto *label = plainLabel(value, parent);
    label->setFont(font);
    return label;
}

} // namespace

RecordingHUDView::RecordingHUDView(RecordingViewModel &viewModel, RecordingHUDPresentation &presentation, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_presentation(presentation)
{
    // The HUD is dark whatever the desktop's appearance.
    QPalette dark = Theme::qtPalette(ColorScheme::Dark);
    // Labels inherit this near-white ink. The error line and the consent reminder replace it with
    // their own colours in `refresh()`.
    dark.setColor(QPalette::WindowText, hud::white(0.96));
    dark.setColor(QPalette::Text, hud::white(0.96));
    setPalette(dark);
    setAttribute(Qt::WA_TranslucentBackground);

    m_layouts = new QStackedLayout(this);
    m_layouts->addWidget(m_full = makeFullLayout());
    m_layouts->addWidget(m_minimized = makeMinimizedLayout());

    // One handler serves these signals because `refresh()` rereads all it shows. Several signals
    // for one state change only repeat work, and their order does not affect the final display.
    const auto changed = [this] { refresh(); };
    connect(&viewModel, &RecordingViewModel::hudStateChanged, this, changed);
    connect(&viewModel, &RecordingViewModel::isBusyChanged, this, changed);
    connect(&viewModel, &RecordingViewModel::isCloseConfirmationVisibleChanged, this, changed);
    connect(&viewModel, &RecordingViewModel::statusMessageChanged, this, changed);
    connect(&viewModel, &RecordingViewModel::errorMessageChanged, this, changed);
    connect(&viewModel, &RecordingViewModel::noticeMessageChanged, this, changed);
    // The clock has its own narrow path, so a tick leaves the action area, the palettes and the
    // icons alone.
    connect(&viewModel, &RecordingViewModel::elapsedChanged, this, &RecordingHUDView::refreshElapsed);
    connect(&viewModel.transcriptionActivity(), &TranscriptionActivity::itemsChanged, this, changed);
    connect(&presentation, &RecordingHUDPresentation::isMinimizedChanged, this, changed);
    const auto repaint = [this] {
        refresh();
        update();
    };
    auto &appearance = Theme::shared().appearance();
    connect(&appearance, &AppearanceProvider::increasedContrastChanged, this, repaint);
    connect(&appearance, &AppearanceProvider::reduceTransparencyChanged, this, repaint);
    // The connections report later changes only; this first call fills the empty labels and picks
    // the form and the controls for the state the view starts in.
    refresh();
}

QWidget *RecordingHUDView::makeFullLayout()
{
    auto *full = new QWidget(this);
    auto *column = new QVBoxLayout(full);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(4);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *dot = new StatusDot(full);
    m_statusDot = dot;
    header->addWidget(dot, 0, Qt::AlignVCenter);
    m_title = makeLabel({}, Theme::uiFont(12, QFont::Medium), full);
    header->addWidget(m_title, 1, Qt::AlignVCenter);
    header->addSpacing(4);
    auto *options = new OptionsButton(full);
    m_optionsButton = options;
    connect(options, &QAbstractButton::clicked, this, &RecordingHUDView::showOptionsMenu);
    header->addWidget(options, 0, Qt::AlignVCenter);
    auto *headerRow = new QWidget(full);
    headerRow->setFixedHeight(24);
    headerRow->setLayout(header);
    header->setContentsMargins(0, 0, 0, 0);
    column->addWidget(headerRow);

    auto *timeRow = new QWidget(full);
    timeRow->setFixedHeight(32);
    auto *timeLayout = new QHBoxLayout(timeRow);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    timeLayout->setSpacing(8);
    QFont timeFont = Theme::uiFont(26, QFont::DemiBold);
    timeFont.setStyleHint(QFont::Monospace);
    m_time = makeLabel({}, timeFont, timeRow);
    m_time->setAccessibleName(hudText("recording.hud.elapsed", "Elapsed recording time"));
    timeLayout->addWidget(m_time, 1, Qt::AlignVCenter | Qt::AlignLeft);
    // The waveform's level callback and the accessory's handler read the model through this
    // guarded pointer. Once the model is gone, the level reads as 0 and the accessory would be
    // disabled, where a plain reference would dangle.
    QPointer<RecordingViewModel> model(&m_viewModel);
    m_waveform = new HUDWaveformView([model] { return model ? model->latestInputLevel() : 0.0; }, hud::recordingColor(), timeRow);
    timeLayout->addWidget(m_waveform, 0, Qt::AlignVCenter);
    column->addWidget(timeRow);

    // The meeting row keeps its place, also while the accessory is hidden.
    m_meetingRow = new QWidget(full);
    m_meetingRow->setFixedHeight(18);
    auto *meetingLayout = new QHBoxLayout(m_meetingRow);
    meetingLayout->setContentsMargins(0, 0, 0, 0);
    m_calendarAccessory = new CalendarCaptureAccessory(m_viewModel.calendar(), m_viewModel.apiClient(), m_meetingRow);
    m_calendarAccessory->setFixedHeight(18);
    // Sets the starting value by hand, since the connection below only reacts to later changes.
    m_calendarAccessory->setEnabled(!m_viewModel.isBusy());
    connect(&m_viewModel, &RecordingViewModel::isBusyChanged, m_calendarAccessory,
            [accessory = m_calendarAccessory, model]() { accessory->setEnabled(model && !model->isBusy()); });
    meetingLayout->addWidget(m_calendarAccessory);
    column->addWidget(m_meetingRow);
    column->addSpacing(12);

    m_actionArea = makeActionArea(full);
    column->addWidget(m_actionArea);

    m_errorLine = makeLabel({}, Theme::uiFont(11), full);
    m_errorLine->setAlignment(Qt::AlignCenter);
    m_errorLine->setWordWrap(true);
    // Shown, the line is at least 36 high and at most three text lines plus 2 pixels; hidden, it
    // gives up its space in the column.
    m_errorLine->setMinimumHeight(36);
    m_errorLine->setMaximumHeight(QFontMetrics(m_errorLine->font()).lineSpacing() * 3 + 2);
    m_errorLine->setTextFormat(Qt::PlainText);
    column->addWidget(m_errorLine);

    auto *consentRow = new QWidget(full);
    consentRow->setFixedHeight(12);
    auto *consentLayout = new QHBoxLayout(consentRow);
    consentLayout->setContentsMargins(0, 0, 0, 0);
    consentLayout->setSpacing(4);
    consentLayout->addStretch();
    m_consentIcon = new QLabel(consentRow);
    consentLayout->addWidget(m_consentIcon);
    m_consent = makeLabel(hudText("recording.hud.consent_reminder", "Record only with consent"), Theme::uiFont(9.5, QFont::Medium),
                          consentRow);
    consentLayout->addWidget(m_consent);
    consentLayout->addStretch();
    column->addWidget(consentRow);
    return full;
}

QWidget *RecordingHUDView::makeMinimizedLayout()
{
    auto *strip = new QWidget(this);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    m_minimizedDot = new StatusDot(strip);
    row->addWidget(m_minimizedDot, 0, Qt::AlignVCenter);
    QFont timeFont = Theme::uiFont(16, QFont::DemiBold);
    m_minimizedTime = makeLabel({}, timeFont, strip);
    m_minimizedTime->setAccessibleName(hudText("recording.hud.elapsed", "Elapsed recording time"));
    row->addWidget(m_minimizedTime, 1, Qt::AlignVCenter | Qt::AlignLeft);
    m_expandButton = new HUDActionButton({}, QStringLiteral("arrow.up.left.and.arrow.down.right"), false, false, strip);
    const QString expandLabel = hudText("recording.hud.expand", "Expand recording HUD");
    m_expandButton->setAccessibleName(expandLabel);
    m_expandButton->setToolTip(expandLabel);
    connect(m_expandButton, &QAbstractButton::clicked, this, &RecordingHUDView::expand);
    row->addWidget(m_expandButton, 0, Qt::AlignVCenter);
    return strip;
}

// Busy outranks the state: a paused recording reads "Paused" when idle but "Processing" while work
// is under way.
QString RecordingHUDView::stateTitle(RecordingHUDState state, bool isBusy)
{
    if (isBusy)
        return hudText("recording.hud.working", "Processing");
    switch (state) {
    case State::Idle: return hudText("recording.hud.ready", "Ready to record");
    case State::Recording: return hudText("recording.hud.recording", "Recording");
    case State::Paused: return hudText("recording.hud.paused", "Paused");
    case State::Uploading: return hudText("recording.hud.uploading", "Uploading");
    case State::Done: return hudText("recording.hud.uploaded", "Uploaded");
    case State::Failed: return hudText("recording.hud.failed", "Unable to send");
    }
    // Reached only by a value outside the enumerators. Leaving out a `default` lets compilers warn
    // when a new state has no title.
    return {};
}

QString RecordingHUDView::title() const { return m_title->text(); }

// Answers from the layout actually displayed, not from the presentation's flag; the two agree once
// `refresh()` has run.
bool RecordingHUDView::showsMinimized() const { return m_layouts->currentWidget() == m_minimized; }

QString RecordingHUDView::capsuleText() const { return m_capsuleText; }

QString RecordingHUDView::capsuleSymbol() const { return m_capsuleSymbol; }

// `isHidden()` reflects the explicit hide from `refresh()`, so the answer also holds while the HUD
// is minimized or its window is not on screen.
QString RecordingHUDView::visibleErrorText() const { return m_errorLine->isHidden() ? QString() : m_errorLine->text(); }

QList<HUDActionButton *> RecordingHUDView::actionButtons() const
{
    QList<HUDActionButton *> shown;
    // The search is recursive and so finds the two confirmation buttons as well. Visibility is
    // judged relative to the action area: buttons inside a hidden confirmation are left out, while
    // a minimized or unshown HUD still reports the buttons it would show.
    for (HUDActionButton *button : m_actionArea->findChildren<HUDActionButton *>())
        if (button->isVisibleTo(m_actionArea))
            shown.append(button);
    return shown;
}

// Brings both forms up to date, not just the visible one, so switching between them needs no extra
// work. It may be called at any time after construction of the layouts and gives the same display
// for the same model values, apart from the announcement, which is made only when the title
// changes.
void RecordingHUDView::refresh()
{
    const State state = m_viewModel.hudState();
    const bool busy = m_viewModel.isBusy();
    const QString title = stateTitle(state, busy);
    m_layouts->setCurrentWidget(m_presentation.isMinimized() ? m_minimized : m_full);

    if (title != m_title->text()) {
        // The title is empty only before the first refresh. Filling it then is not a change of
        // state, so it is not announced.
        const bool firstTitle = m_title->text().isEmpty();
        m_title->setText(title);
        m_minimizedDot->setAccessibleName(title);
        if (!firstTitle)
            announce(title);
    }
    // The dots follow the state alone and stay red while a recording is busy; the waveform below
    // also needs the model to be idle.
    static_cast<StatusDot *>(m_statusDot)->setRecording(state == State::Recording);
    static_cast<StatusDot *>(m_minimizedDot)->setRecording(state == State::Recording);
    refreshElapsed();
    m_waveform->setRecording(state == State::Recording && !busy);
    m_meetingRow->setEnabled(!busy);

    // The line shows the error, or else a notice about the recording (no microphone in use).
    const bool showsError = !busy && m_viewModel.hasError();
    const QString notice = m_viewModel.noticeMessage();
    m_errorLine->setText(showsError ? m_viewModel.errorMessage() : notice);
    // The line's height is capped, so the tooltip carries the text in full.
    m_errorLine->setToolTip(plainRichText(m_errorLine->text()));
    m_errorLine->setVisible(showsError || !notice.isEmpty());
    QPalette linePalette = m_errorLine->palette();
    linePalette.setColor(QPalette::WindowText, showsError ? QColor::fromRgbF(1.0f, 0.68f, 0.64f) : hud::white(0.8));
    m_errorLine->setPalette(linePalette);

    const bool contrast = Theme::shared().appearance().increasedContrast();
    const QColor consentInk = hud::white(contrast ? 0.85 : 0.6);
    // The ink is baked into the pixmap and a palette change cannot reach it, so the icon is
    // rendered again whenever the contrast setting may have changed.
    m_consentIcon->setPixmap(symbols::icon(QStringLiteral("checkmark.shield"), consentInk).pixmap(10, 10));
    QPalette consentPalette = m_consent->palette();
    consentPalette.setColor(QPalette::WindowText, consentInk);
    m_consent->setPalette(consentPalette);

    refreshActionArea();
    update();
}

QWidget *RecordingHUDView::makeActionArea(QWidget *parent)
{
    // Every control of the area is made once and kept: a state change shows, hides and relabels
    // them, so a press and its release always land on the same button, and no handler ever runs
    // on a control that was deleted under it.
    auto *area = new QWidget(parent);
    area->setMinimumHeight(30);
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(6);
    const auto addButton = [&](const char *key, const char *english, const QString &symbol, auto action) {
        auto *button = new HUDActionButton(hudText(key, english), symbol, true, false, area);
        connect(button, &QAbstractButton::clicked, this, action);
        column->addWidget(button);
        return button;
    };
    m_startButton = addButton("recording.action.start", "Start recording", QStringLiteral("record.circle.fill"),
                              [this] { m_viewModel.startForMeeting(); });
    // Despite its label this runs the same pause as the menu's Pause entry; the Paused state then
    // offers Send as the next step.
    m_stopButton = addButton("recording.action.stop", "Stop recording", QStringLiteral("stop.fill"), [this] { pauseFromHUD(); });
    m_sendButton = addButton("recording.hud.send", "Send", QStringLiteral("paperplane.fill"), [this] { m_viewModel.sendFromHUD(); });
    // Shares its action with Send but is a separate button, so a switch between the two counts as
    // a new button in `refreshActionArea()`.
    m_retryButton = addButton("recording.hud.retry", "Retry", QStringLiteral("arrow.clockwise"), [this] { m_viewModel.sendFromHUD(); });
    m_capsule = new StatusCapsule(area);
    column->addWidget(m_capsule);

    // Takes the place of the button and capsule while the close confirmation is visible. Discard
    // cancels the recording; Continue hands back to the view model, whose signal then hides the
    // question.
    m_confirmation = new QWidget(area);
    auto *confirmation = new QVBoxLayout(m_confirmation);
    confirmation->setContentsMargins(0, 0, 0, 0);
    confirmation->setSpacing(6);
    auto *question = makeLabel(hudText("recording.hud.cancel_confirmation.title", "Cancel this recording?"),
                               Theme::uiFont(11, QFont::Medium), m_confirmation);
    question->setAlignment(Qt::AlignCenter);
    confirmation->addWidget(question);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_discardButton = new HUDActionButton(hudText("recording.hud.cancel_confirmation.cancel", "Discard"), QStringLiteral("trash"),
                                          false, true, m_confirmation);
    m_continueButton = new HUDActionButton(hudText("recording.hud.cancel_confirmation.continue", "Continue"),
                                           QStringLiteral("play.fill"), true, true, m_confirmation);
    connect(m_discardButton, &QAbstractButton::clicked, this, &RecordingHUDView::discardFromHUD);
    connect(m_continueButton, &QAbstractButton::clicked, &m_viewModel, &RecordingViewModel::continueAfterCloseConfirmation);
    row->addWidget(m_discardButton);
    row->addWidget(m_continueButton);
    confirmation->addLayout(row);
    column->addWidget(m_confirmation);
    return area;
}

// Writes the same text to both forms. Both labels are only ever set here, together, so comparing
// one is enough to skip both. The accessible name stays the fixed caption, and the time itself
// goes into the description.
void RecordingHUDView::refreshElapsed()
{
    const QString elapsed = m_viewModel.hudElapsedText();
    if (elapsed == m_time->text())
        return;
    m_time->setText(elapsed);
    m_minimizedTime->setText(elapsed);
    m_time->setAccessibleDescription(elapsed);
    m_minimizedTime->setAccessibleDescription(elapsed);
}

// Picks one thing to show: the confirmation when the model asks for it, otherwise a button or a
// capsule chosen by state. Paused, for example, gives Send when idle and a spinner with the status
// message when busy; with the question open, both give way to Discard and Continue.
void RecordingHUDView::refreshActionArea()
{
    const State state = m_viewModel.hudState();
    const bool busy = m_viewModel.isBusy();
    const bool asks = m_viewModel.isCloseConfirmationVisible();
    HUDActionButton *button = nullptr;
    std::optional<std::pair<QString, QString>> capsule;
    if (!asks) {
        switch (state) {
        case State::Idle:
            if (busy)
                capsule.emplace(m_viewModel.statusMessage(), QString());
            else
                button = m_startButton;
            break;
        // Stop stays in place while busy instead of yielding to a capsule, but the loop below
        // disables it.
        case State::Recording: button = m_stopButton; break;
        case State::Paused:
            if (busy)
                capsule.emplace(m_viewModel.statusMessage(), QString());
            else
                button = m_sendButton;
            break;
        case State::Uploading: capsule.emplace(m_viewModel.statusMessage(), QString()); break;
        case State::Done: {
            const auto &items = m_viewModel.transcriptionActivity().items();
            // With no transcription items the model's own status message is shown with a
            // checkmark.
            if (items.isEmpty()) {
                capsule.emplace(m_viewModel.statusMessage(), QStringLiteral("checkmark.circle"));
                break;
            }
            // Only the latest item is shown. An unfinished one has an empty symbol, which the
            // capsule turns into a spinner; a finished one gets a checkmark if it is ready and an
            // exclamation mark if not.
            const TranscriptionActivityItem &last = items.last();
            const QString symbol = !last.isFinished ? QString()
                                   : last.isReady   ? QStringLiteral("checkmark.circle")
                                                    : QStringLiteral("exclamationmark.circle");
            capsule.emplace(last.message, symbol);
            break;
        }
        case State::Failed: button = m_retryButton; break;
        }
    }
    // Send and Retry send the recording, which cannot be undone: one that comes in the place where
    // the user was pressing waits for a press meant for it.
    if (button != m_shownButton && (button == m_sendButton || button == m_retryButton))
        button->ignorePressesUntilQuiet();
    // This is null while the confirmation or a capsule is up. Send coming back after Continue, or
    // after a busy spell, therefore counts as newly shown and waits for a fresh press again, while
    // refreshes that leave it in place do not restart the wait.
    m_shownButton = button;
    for (HUDActionButton *each : {m_startButton, m_stopButton, m_sendButton, m_retryButton}) {
        each->setHidden(each != button);
        // A hidden button takes no click that was already on its way to it.
        each->setEnabled(each == button && !busy);
    }
    m_confirmation->setHidden(!asks);
    // Both answers are locked while the model is busy, so a second click cannot start another
    // action during the first.
    m_discardButton->setEnabled(asks && !busy);
    m_continueButton->setEnabled(asks && !busy);
    if (capsule) {
        m_capsuleText = capsule->first;
        m_capsuleSymbol = capsule->second;
        static_cast<StatusCapsule *>(m_capsule)->showMessage(m_capsuleText, m_capsuleSymbol);
    } else {
        // Cleared along with the hide, so `capsuleText()` and `capsuleSymbol()` do not report a
        // message that is no longer shown.
        m_capsuleText.clear();
        m_capsuleSymbol.clear();
        m_capsule->hide();
    }
}

// Tells assistive technology that the title label's name changed. The label must already hold the
// new text, which is why `refresh()` sets it first. Nothing is sent or remembered while the window
// is missing or invisible.
void RecordingHUDView::announce(const QString &title)
{
    QWidget *window = m_presentation.window();
    if (!window || !window->isVisible())
        return;
    QAccessibleEvent event(m_title, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    m_lastAnnouncement = title;
}

// Checks state and busy again although the controls are enabled to match: an open menu keeps the
// entries it was built with, so the recording may have moved on before one is chosen. The
// completion handler is empty because the view learns of the outcome from the model's signals.
void RecordingHUDView::pauseFromHUD()
{
    if (m_viewModel.hudState() == State::Recording && !m_viewModel.isBusy())
        QCoro::connect(m_viewModel.pause(), this, [] {});
}

void RecordingHUDView::resumeFromHUD()
{
    if (m_viewModel.hudState() == State::Paused && !m_viewModel.isBusy())
        QCoro::connect(m_viewModel.resume(), this, [] {});
}

// Unlike pause and resume this tests no particular state, only that nothing else is under way.
void RecordingHUDView::discardFromHUD()
{
    if (!m_viewModel.isBusy())
        QCoro::connect(m_viewModel.cancel(), this, [] {});
}

// The flag goes first: its signal makes `refresh()` switch the layout before the resize hook runs,
// so the hook finds the new form in place. In reverse order it would size the window for the form
// being left. If already minimized, neither step is taken.
void RecordingHUDView::minimize()
{
    if (m_presentation.isMinimized())
        return;
    m_presentation.setMinimized(true);
    m_presentation.resize();
}

// The counterpart of `minimize()`, with the same order of steps.
void RecordingHUDView::expand()
{
    if (!m_presentation.isMinimized())
        return;
    m_presentation.setMinimized(false);
    m_presentation.resize();
}

// Builds a new menu from the model's values at this moment. Entries are not updated while it is
// open, so the handlers behind Pause and Resume check the state themselves. The view is the
// parent, but a caller that opens menus repeatedly must arrange for each to be deleted sooner.
QMenu *RecordingHUDView::makeOptionsMenu()
{
    using Kind = RecordingHUDMenuItem::Kind;
    auto *menu = new QMenu(this);
    menu->setPalette(Theme::qtPalette(ColorScheme::Dark));
    for (const RecordingHUDMenuItem &item : recordingHUDMenuItems(m_viewModel.hudState(), m_viewModel.isBusy(),
                                                                  m_viewModel.isCloseConfirmationVisible())) {
        if (item.kind == Kind::Separator) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(symbols::icon(item.symbol(), Qt::white), item.title());
        action->setEnabled(item.isEnabled);
        // Keeps the kind on the action, so an entry can be identified without comparing its
        // translated title.
        action->setData(int(item.kind));
        switch (item.kind) {
        case Kind::Minimize: connect(action, &QAction::triggered, this, &RecordingHUDView::minimize); break;
        case Kind::Pause: connect(action, &QAction::triggered, this, &RecordingHUDView::pauseFromHUD); break;
        case Kind::Resume: connect(action, &QAction::triggered, this, &RecordingHUDView::resumeFromHUD); break;
        case Kind::AlwaysOnTop:
            action->setCheckable(true);
            // Set before connecting: checking the action emits `toggled`, which would otherwise
            // apply always-on-top to the window merely because the menu was built.
            action->setChecked(m_presentation.isAlwaysOnTop());
            connect(action, &QAction::toggled, &m_presentation, &RecordingHUDPresentation::setAlwaysOnTop);
            break;
        case Kind::OpenApplication:
            connect(action, &QAction::triggered, this, [this] { m_viewModel.openApplicationFromHUD(); });
            break;
        case Kind::Settings: connect(action, &QAction::triggered, this, [this] { m_viewModel.openSettingsFromHUD(); }); break;
        case Kind::CloseHUD:
        // Both entries ask the model to close the HUD. Cancelling from the menu does not call
        // `cancel()` here; in this view only the confirmation's Discard does.
        case Kind::CancelRecording: connect(action, &QAction::triggered, &m_viewModel, &RecordingViewModel::closeHUD); break;
        // Separators were handled before the switch; the case is there so that each kind is named.
        case Kind::Separator: break;
        }
    }
    return menu;
}

// `popup()` returns at once, so the menu has to outlive this call and deletes itself on closing.
// It opens with its top left corner at the button's bottom left, 24 points below the button's top.
void RecordingHUDView::showOptionsMenu()
{
    QMenu *menu = makeOptionsMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_optionsButton->mapToGlobal(QPoint(0, m_optionsButton->height())));
}

// Paints the background the child widgets sit on. The widget is translucent, so whatever lies
// outside the rounded shape stays clear. The form sets the radius, 19 minimized and 18 full, and
// the appearance settings choose an opaque fill and a stronger border.
void RecordingHUDView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto &appearance = Theme::shared().appearance();
    const qreal radius = m_presentation.isMinimized() ? 19 : 18;
    const QRectF shape = QRectF(rect());
    painter.setPen(Qt::NoPen);
    if (appearance.reduceTransparency()) {
        painter.setBrush(QColor::fromRgbF(0.14f, 0.14f, 0.14f));
    } else {
        // No glass on this desktop: a translucent dark fill in the same shape stands in for it.
        painter.setBrush(QColor::fromRgbF(0.08f, 0.08f, 0.09f, 0.9f));
    }
    painter.drawRoundedRect(shape, radius, radius);
    const qreal border = 0.75;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(hud::white(appearance.increasedContrast() ? 0.55 : 0.2), border));
    // Inset by 0.375, half the border's width, so that the stroke is not clipped at the widget's
    // edge.
    painter.drawRoundedRect(shape.adjusted(border / 2, border / 2, -border / 2, -border / 2), radius, radius);
}

void RecordingHUDView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A move starts once the pointer travels with the button held: a click or a tap on the
    // background moves nothing, and no move outlives the press.
    m_pressAt = event->globalPosition().toPoint();
    // The offset keeps the grabbed point under the pointer. A press at (500, 300) on a window at
    // (450, 280) gives (50, 20); with the pointer at (520, 310), a manual move puts the window at
    // (470, 290).
    m_dragOffset = m_pressAt - window()->pos();
    m_drag = Drag::Pressed;
}

void RecordingHUDView::mouseMoveEvent(QMouseEvent *event)
{
    // The button test also covers a release that did not arrive here: a leftover drag state moves
    // nothing while the left button is up.
    if (!(event->buttons() & Qt::LeftButton) || m_drag == Drag::None)
        return;
    const QPoint at = event->globalPosition().toPoint();
    if (m_drag == Drag::Pressed) {
        if ((at - m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return;
        // The window manager moves the panel; where it cannot, the panel follows the pointer itself.
        QWindow *handle = window()->windowHandle();
        // The attempt is made once per press. If the system takes over, later move events are
        // ignored here, since moving the window as well would compete with it. If it declines or
        // there is no native handle, this same event already moves the panel, by the distance
        // travelled so far.
        m_drag = handle && handle->startSystemMove() ? Drag::BySystem : Drag::Manual;
    }
    if (m_drag == Drag::Manual)
        window()->move(at - m_dragOffset);
}

void RecordingHUDView::mouseReleaseEvent(QMouseEvent *event)
{
    // During a system move the release may go to the window manager instead; the next left press
    // sets the state afresh in either case.
    if (event->button() == Qt::LeftButton)
        m_drag = Drag::None;
    QWidget::mouseReleaseEvent(event);
}

} // namespace quendel
