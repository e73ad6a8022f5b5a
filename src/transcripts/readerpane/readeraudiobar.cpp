/*
 * Builds the audio bar and keeps its controls and the player in step. User input goes to the
 * player through the control signals, and the player's change signals come back through the show
 * methods. Two flags keep these directions apart: m_refreshing marks values written by the bar
 * itself, so they are not sent back as user input, and m_dragging keeps playback from moving the
 * handle during a drag. The bar also tells the player how fine its position reports need to be,
 * which depends on duration, width and visibility.
 */
#include "transcripts/readerpane/readeraudiobar.h"

#include "platform/playback/playbackpositionticker.h"
#include "transcripts/audio/transcriptaudioplayerviewmodel.h"
#include "transcripts/readerpane/playbackpositionslider.h"
#include "transcripts/readerpane/playbacktimelabel.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "ui/design/themefollowing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace quendel {

// Fractions are cut off, not rounded: 3599.9 gives "59:59", and 3725 gives "1:02:05". Hours appear
// from 3600 seconds on and are not padded. NaN and infinity are caught first, since they cannot be
// converted to an integer.
QString formatPlaybackTime(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return QStringLiteral("00:00");
    const qint64 whole = qint64(std::floor(seconds));
    const auto twoDigits = [](qint64 value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); };
    if (whole < 3600)
        return twoDigits(whole / 60) + QLatin1Char(':') + twoDigits(whole % 60);
    return QString::number(whole / 3600) + QLatin1Char(':') + twoDigits((whole % 3600) / 60) + QLatin1Char(':')
        + twoDigits(whole % 60);
}

QString playbackSpeedLabel(double speed)
{
    // Formatting with two decimals guarantees a decimal point, so the pattern cannot eat zeros of
    // the whole part. 1.00 loses ".00" and becomes "1x", 1.50 becomes "1.5x" and 1.25 stays as it
    // is.
    static const QRegularExpression trailingZeros(QStringLiteral("(\\.0+|0+)$"));
    QString text = QString::number(speed, 'f', 2);
    text.replace(trailingZeros, QString());
    return text + QLatin1Char('x');
}

const QList<double> &transcriptPlaybackSpeeds()
{
    static const QList<double> speeds{0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
    return speeds;
}

double audioSliderMaximum(double duration)
{
    // Keeps the slider's range from being empty while the duration is 0 or still unknown; NaN
    // fails the comparison and gives 1 too.
    return duration >= 1 ? duration : 1;
}

bool isAudioSliderEnabled(double duration)
{
    // NaN compares false and so disables the slider, as does exactly 0.2.
    return duration > 0.2;
}

namespace {

PlaybackTimeLabel *timeLabel(Qt::Alignment alignment, QWidget *parent)
{
    auto *label = new PlaybackTimeLabel(alignment, parent);
    QFont font = Theme::uiFont(11);
    // Digits of Inter are tabular by default, so the times do not jitter.
    font.setStyleHint(QFont::Monospace);
    // Changing the font reaches the label's changeEvent, which measures its fixed size again for
    // this font.
    label->setFont(font);
    setThemedPaletteColor(label, QPalette::WindowText, palette::workspaceSecondaryTextColor);
    return label;
}

} // namespace

// The player is held by reference and must outlive the bar. All control signals are connected
// before the final refresh() fills in the player's state, so the m_refreshing guard already
// matters during construction.
ReaderAudioBar::ReaderAudioBar(TranscriptAudioPlayerViewModel &player, QWidget *parent)
    : QWidget(parent)
    , m_player(player)
    , m_play(new QToolButton(this))
    , m_position(new PlaybackPositionSlider(this))
    , m_elapsed(timeLabel(Qt::AlignLeft, this))
    , m_total(timeLabel(Qt::AlignRight, this))
    , m_volumeIcon(new QLabel(this))
    , m_volume(new QSlider(Qt::Horizontal, this))
    , m_speed(new QToolButton(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(14);

    m_play->setAutoRaise(true);
    m_play->setFixedSize(28, 28);
    m_play->setIconSize(QSize(14, 14));
    row->addWidget(m_play);

    auto *positionGroup = new QVBoxLayout;
    positionGroup->setSpacing(4);
    positionGroup->setContentsMargins(0, 2, 0, 0);
    // Whole milliseconds; a key moves by seconds, not by milliseconds.
    m_position->setSingleStep(1000);
    m_position->setPageStep(5000);
    m_position->setAccessibleName(QStringLiteral("Position"));
    positionGroup->addWidget(m_position);
    auto *times = new QHBoxLayout;
    times->addWidget(m_elapsed);
    times->addStretch(1);
    times->addWidget(m_total);
    positionGroup->addLayout(times);
    row->addLayout(positionGroup, 1);

    auto *volumeGroup = new QHBoxLayout;
    volumeGroup->setSpacing(6);
    m_volumeIcon->setFixedSize(16, 16);
    volumeGroup->addWidget(m_volumeIcon);
    m_volume->setRange(0, 100);
    m_volume->setFixedWidth(90);
    m_volume->setAccessibleName(QStringLiteral("Volume"));
    volumeGroup->addWidget(m_volume);
    row->addLayout(volumeGroup);

    m_speed->setAutoRaise(true);
    m_speed->setPopupMode(QToolButton::InstantPopup);
    m_speed->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Right-to-left direction puts the chevron after the speed text instead of before it.
    m_speed->setLayoutDirection(Qt::RightToLeft);
    m_speed->setFont(Theme::uiFont(12, QFont::DemiBold));
    m_speed->setIcon(symbols::icon(QStringLiteral("chevron.up.chevron.down"), palette::workspaceSecondaryTextColor));
    m_speed->setIconSize(QSize(10, 10));
    auto *speeds = new QMenu(m_speed);
    // Each action captures its own speed by value, because the loop variable is gone by the time
    // the menu is used.
    for (const double speed : transcriptPlaybackSpeeds())
        speeds->addAction(playbackSpeedLabel(speed), this, [this, speed] { m_player.setPlaybackSpeed(speed); });
    m_speed->setMenu(speeds);
    row->addWidget(m_speed);

    connect(m_play, &QToolButton::clicked, &m_player, &TranscriptAudioPlayerViewModel::togglePlayback);
    connect(m_position, &QSlider::sliderPressed, this, [this] { handleAudioScrubbing(true); });
    connect(m_position, &QSlider::sliderReleased, this, [this] { handleAudioScrubbing(false); });
    // A value change has three sources. The bar's own writes are ignored, changes during a drag
    // only move the scrub position, and others, such as arrow keys, seek at once and pass on
    // whether the player is playing. A value of 12500 is sent as 12.5 seconds.
    connect(m_position, &QSlider::valueChanged, this, [this](int milliseconds) {
        if (m_refreshing)
            return;
        if (m_dragging)
            m_player.updateScrubPosition(milliseconds / 1000.0);
        else
            m_player.seek(milliseconds / 1000.0, m_player.isPlaying());
    });
    // The slider counts in percent and the player in fractions, so 37 is sent as 0.37.
    connect(m_volume, &QSlider::valueChanged, this, [this](int percent) {
        if (!m_refreshing)
            m_player.setVolume(percent / 100.0);
    });
    connect(&m_player, &TranscriptAudioPlayerViewModel::isPlayingChanged, this, &ReaderAudioBar::showPlaying);
    connect(&m_player, &TranscriptAudioPlayerViewModel::durationChanged, this, &ReaderAudioBar::showDuration);
    connect(&m_player, &TranscriptAudioPlayerViewModel::positionChanged, this, &ReaderAudioBar::showPosition);
    connect(&m_player, &TranscriptAudioPlayerViewModel::volumeChanged, this, &ReaderAudioBar::showVolume);
    connect(&m_player, &TranscriptAudioPlayerViewModel::playbackSpeedChanged, this, &ReaderAudioBar::showSpeed);
    // The icons are made with theme colours, so a theme change has to build them again.
    connect(&Theme::shared(), &Theme::changed, this, &ReaderAudioBar::refresh);
    refresh();
}

QString ReaderAudioBar::elapsedText() const
{
    return m_elapsed->text();
}

QString ReaderAudioBar::totalText() const
{
    return m_total->text();
}

void ReaderAudioBar::handleAudioScrubbing(bool dragging)
{
    if (dragging) {
        // Set before the player is told, so that a position reported in response no longer moves
        // the handle under the pointer.
        m_dragging = true;
        m_player.beginScrubbing();
        // A press on the track puts the handle there before the drag begins.
        m_player.updateScrubPosition(m_position->sliderPosition() / 1000.0);
        return;
    }
    // A release without a recorded press is ignored, which keeps endScrubbing() paired with
    // beginScrubbing().
    if (!m_dragging)
        return;
    // Cleared first, so that a position the player reports on ending the scrub can move the handle
    // again.
    m_dragging = false;
    m_player.endScrubbing();
}

void ReaderAudioBar::refresh()
{
    showPlaying();
    showDuration();
    // showVolume() skips a symbol whose name is unchanged. Forgetting the name forces the icon to
    // be set again, which a theme change needs.
    m_volumeSymbol.clear();
    showVolume();
    showSpeed();
}

void ReaderAudioBar::showPlaying()
{
    const bool playing = m_player.isPlaying();
    const QString playSymbol = playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
    m_play->setIcon(symbols::icon(playSymbol, palette::workspacePrimaryTextColor));
    m_play->setAccessibleName(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
}

void ReaderAudioBar::showDuration()
{
    const double duration = m_player.duration();
    // Shrinking the range can clamp the slider's value and emit valueChanged. If the handle stands
    // at 90 s and the new duration is 60 s, the value drops to 60000, which would seek the player
    // without this guard.
    m_refreshing = true;
    m_position->setRange(0, int(std::llround(audioSliderMaximum(duration) * 1000)));
    m_refreshing = false;
    m_position->setEnabled(isAudioSliderEnabled(duration));
    m_total->setSeconds(duration);
    // Has to follow setRange(), since the slider could not take a position beyond its old maximum.
    // The resolution is asked for again because it depends on the duration as well.
    showPosition();
    askForPositionResolution();
}

void ReaderAudioBar::showPosition()
{
    const double position = m_player.position();
    // During a drag the handle belongs to the pointer, while the elapsed time below still follows
    // the player's position.
    if (!m_dragging) {
        m_refreshing = true;
        // The position is held within the range before conversion: 70 s in a 60 s recording gives
        // 60000, and a negative position gives 0.
        m_position->setValue(int(std::llround(std::clamp(position, 0.0, audioSliderMaximum(m_player.duration())) * 1000)));
        m_refreshing = false;
    }
    m_elapsed->setSeconds(position);
}

void ReaderAudioBar::showVolume()
{
    const QString symbol = m_player.volumeSymbolName();
    if (symbol != m_volumeSymbol) {
        m_volumeSymbol = symbol;
        showThemedSymbol(m_volumeIcon, m_volumeSymbol, palette::workspaceSecondaryTextColor, 14);
    }
    // The slider holds whole percents only. Without the guard a volume of 0.374 would be shown as
    // 37 and written back to the player as 0.37.
    m_refreshing = true;
    m_volume->setValue(int(std::llround(m_player.volume() * 100)));
    m_refreshing = false;
}

void ReaderAudioBar::showSpeed()
{
    m_speed->setText(playbackSpeedLabel(m_player.playbackSpeed()));
}

void ReaderAudioBar::askForPositionResolution()
{
    // Hidden, the bar needs the time only as a second's change; shown, also each pixel of the slider.
    const int pixels = isVisible() ? m_position->width() : 0;
    // Durations go in as milliseconds and the player takes seconds: 90.5 s is passed as 90500, and
    // a step of 250 would be handed on as 0.25.
    const qint64 step = PlaybackPositionTicker::resolutionFor(qint64(std::llround(m_player.duration() * 1000)), pixels);
    m_player.setPositionResolution(double(step) / 1000.0);
}

void ReaderAudioBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The widget counts as visible by now, so the slider's width enters the calculation; in
    // hideEvent it no longer does, and 0 pixels are passed.
    askForPositionResolution();
}

void ReaderAudioBar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    askForPositionResolution();
}

void ReaderAudioBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A different width changes how much time one pixel of the slider stands for.
    askForPositionResolution();
    Q_EMIT heightReported(TranscriptAudioBarHeightKey::reduce(TranscriptAudioBarHeightKey::defaultValue, height()));
}

} // namespace quendel
