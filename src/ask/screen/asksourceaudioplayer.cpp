#include "ask/screen/asksourceaudioplayer.h"

#include "core/localizedtext.h"
#include "platform/playback/audioplayer.h"
#include "platform/playback/playbackpositionticker.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

namespace quendel {

namespace {

QString clockText(qint64 milliseconds)
{
    const qint64 seconds = std::max<qint64>(0, milliseconds / 1000);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

AskSourceAudioPlayer::AskSourceAudioPlayer(AudioPlayer &player, QWidget *parent)
    : QWidget(parent)
    , m_player(player)
    , m_ticker(new PlaybackPositionTicker(player, PlaybackPositionTicker::timeLabelResolutionMs, this))
    , m_playButton(new QToolButton(this))
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_time(new QLabel(this))
{
    setFixedHeight(64);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(12);
    m_playButton->setAutoRaise(true);
    m_playButton->setIconSize(QSize(18, 18));
    row->addWidget(m_playButton);
    row->addWidget(m_slider, 1);
    m_time->setFont(Theme::uiFont(12));
    m_time->setMinimumWidth(m_time->fontMetrics().horizontalAdvance(QStringLiteral("00:00 / 00:00")));
    row->addWidget(m_time);

    connect(m_playButton, &QToolButton::clicked, this, [this] {
        if (m_player.state() == AudioPlayer::State::Playing)
            m_player.pause();
        else
            m_player.play();
    });
    connect(m_slider, &QSlider::sliderPressed, this, [this] { m_dragging = true; });
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        m_dragging = false;
        m_player.setPosition(m_slider->value());
    });
    connect(m_slider, &QSlider::actionTriggered, this, [this](int action) {
        // A click on the track or a key moves there at once; a drag waits for the release.
        if (action != QAbstractSlider::SliderMove)
            m_player.setPosition(m_slider->sliderPosition());
    });
    connect(&m_player, &AudioPlayer::stateChanged, this, &AskSourceAudioPlayer::showState);
    connect(&m_player, &AudioPlayer::positionChanged, this, &AskSourceAudioPlayer::showPosition);
    connect(m_ticker, &PlaybackPositionTicker::ticked, this, &AskSourceAudioPlayer::showPosition);
    connect(&m_player, &AudioPlayer::durationChanged, this, &AskSourceAudioPlayer::showDuration);
    connect(&Theme::shared(), &Theme::changed, this, &AskSourceAudioPlayer::showState);
    showState();
    showDuration();
}

QString AskSourceAudioPlayer::timeText() const
{
    return m_time->text();
}

void AskSourceAudioPlayer::showState()
{
    const bool playing = m_player.state() == AudioPlayer::State::Playing;
    m_playButton->setIcon(symbols::icon(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
                                        palette::workspacePrimaryTextColor));
    const QString label = playing ? localizedText(QStringLiteral("audio.pause"), QStringLiteral("Pause"))
                                  : localizedText(QStringLiteral("audio.play"), QStringLiteral("Play"));
    m_playButton->setToolTip(label);
    m_playButton->setAccessibleName(label);
}

void AskSourceAudioPlayer::showDuration()
{
    m_slider->setRange(0, int(std::min<qint64>(std::max<qint64>(0, m_player.duration()), INT_MAX)));
    updateResolution();
    showPosition(m_player.position());
}

void AskSourceAudioPlayer::showPosition(qint64 milliseconds)
{
    if (!m_dragging)
        m_slider->setValue(int(std::min<qint64>(milliseconds, INT_MAX)));
    const QString text = clockText(milliseconds) + QStringLiteral(" / ") + clockText(m_player.duration());
    if (text != m_time->text())
        m_time->setText(text);
}

void AskSourceAudioPlayer::updateResolution()
{
    m_ticker->setResolution(PlaybackPositionTicker::resolutionFor(m_player.duration(), m_slider->width()));
}

void AskSourceAudioPlayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateResolution();
}

void AskSourceAudioPlayer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_ticker->setEnabled(true);
    showPosition(m_player.position());
}

void AskSourceAudioPlayer::hideEvent(QHideEvent *event)
{
    m_ticker->setEnabled(false);
    QWidget::hideEvent(event);
}

} // namespace quendel
