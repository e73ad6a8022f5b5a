/*
 * Runs the toolbar's audio, translation and AI-output controls. refresh() derives what the audio
 * and more-actions controls show from the reader state, its library and the player, and runs on
 * their change signals, so no copy of that state is kept here. An audio click goes one of two
 * ways: a file on disk is toggled in the player, otherwise the library downloads it and
 * downloadAndPlay() loads and starts it. Choices in the translation menu and the AI popover leave
 * as signals; nothing is requested for them here.
 */
#include "transcripts/readerpane/readerheadercontrols.h"

#include "core/localizedtext.h"
#include "transcripts/audio/transcriptaudioplayerviewmodel.h"
#include "transcripts/library/transcriptaiactiontexts.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/readerpane/headeractionmenurow.h"
#include "transcripts/readerpane/toolbarcontrol.h"
#include "transcripts/readerpane/transcriptreaderstate.h"
#include "transcripts/readerpane/translationmenu.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace quendel {

QString recordButtonIcon(bool isRecording)
{
    return isRecording ? QStringLiteral("stop.fill") : QStringLiteral("record.circle");
}

ReaderHeaderControls::ReaderHeaderControls(TranscriptReaderState &state, TranscriptAudioPlayerViewModel &player,
                                           QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_player(player)
    , m_audio(new ToolbarControl(this))
    , m_translation(new TranslationMenu(state, this))
    , m_moreActions(new ToolbarControl(this))
    , m_actionPopover(new QFrame(this, Qt::Popup))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(m_audio);
    row->addWidget(m_translation);
    row->addWidget(m_moreActions);

    const QString more = localizedText(QStringLiteral("transcript.actions.more"), QStringLiteral("More transcript actions"));
    m_moreActions->setSymbol(more, QStringLiteral("ellipsis.circle"));
    // Qt::Popup makes the popover a window of its own although `this` is its parent: it is
    // destroyed with the controls, but has to be placed in global coordinates.
    m_actionPopover->setObjectName(QStringLiteral("moreActionsPopover"));
    m_actionPopover->setFrameShape(QFrame::StyledPanel);
    m_actionPopover->setFixedWidth(240);
    auto *menu = new QVBoxLayout(m_actionPopover);
    menu->setContentsMargins(12, 12, 12, 12);
    menu->setSpacing(10);
    for (const TranscriptAIAction action : allTranscriptAIActions()) {
        auto *actionRow = new HeaderActionMenuRow(transcriptAIActionMenuTitle(action), m_actionPopover);
        // `action` is captured by value because the loop variable is gone when a row is clicked.
        // The popover hides before the signal goes out, so a receiver that opens something does
        // not meet an open popup.
        connect(actionRow, &QAbstractButton::clicked, this, [this, action] {
            m_actionPopover->hide();
            Q_EMIT aiActionChosen(action);
        });
        m_actionRows.append(actionRow);
        menu->addWidget(actionRow);
    }

    connect(m_audio->button(), &QToolButton::clicked, this, &ReaderHeaderControls::performAudioButtonAction);
    connect(m_moreActions->button(), &QToolButton::clicked, this, &ReaderHeaderControls::toggleActionMenu);
    connect(m_translation, &TranslationMenu::translationChosen, this, &ReaderHeaderControls::translationChosen);
    connect(&state, &TranscriptReaderState::changed, this, &ReaderHeaderControls::refresh);
    TranscriptListViewModel &library = state.library();
    // A braced list of member pointers needs one common type, so a signal added here must have the
    // same signature as the others.
    for (auto signal : {&TranscriptListViewModel::isTranscriptAudioAvailabilityLoadingChanged,
                        &TranscriptListViewModel::isSelectedTranscriptAudioAvailableChanged,
                        &TranscriptListViewModel::isSelectedTranscriptAudioDownloadingChanged,
                        &TranscriptListViewModel::selectedTranscriptAudioURLChanged,
                        &TranscriptListViewModel::selectedTranscriptLocalAudioURLChanged})
        connect(&library, signal, this, &ReaderHeaderControls::refresh);
    connect(&player, &TranscriptAudioPlayerViewModel::isPlayingChanged, this, &ReaderHeaderControls::refresh);
    refresh();
}

bool ReaderHeaderControls::hasLocalAudioFile() const
{
    const auto &local = m_state.library().selectedTranscriptLocalAudioURL();
    // The URL alone does not prove that the file is still there, so the disk is asked on each
    // call.
    return local && QFileInfo::exists(local->toLocalFile());
}

bool ReaderHeaderControls::canDownloadSelectedAudio() const
{
    const TranscriptListViewModel &library = m_state.library();
    return m_state.hasLoadedDetail() && library.isSelectedTranscriptAudioAvailable() == true
        && library.selectedTranscriptAudioURL().has_value();
}

QString ReaderHeaderControls::audioButtonHelpText() const
{
    const TranscriptListViewModel &library = m_state.library();
    // The first match wins: a running download outranks a file on disk, and a file on disk
    // outranks the availability check, because it can play without that answer.
    if (library.isSelectedTranscriptAudioDownloading())
        return localizedText(QStringLiteral("transcript.audio.downloading"), QStringLiteral("Downloading audio..."));
    if (hasLocalAudioFile()) {
        if (m_player.isPlaying())
            return localizedText(QStringLiteral("transcript.audio.pause"), QStringLiteral("Pause audio"));
        return localizedText(QStringLiteral("transcript.audio.play_downloaded"), QStringLiteral("Play downloaded audio"));
    }
    if (library.isTranscriptAudioAvailabilityLoading())
        return localizedText(QStringLiteral("transcript.audio.checking"), QStringLiteral("Checking audio availability..."));
    return localizedText(QStringLiteral("transcript.audio.download_and_play"), QStringLiteral("Download and play audio"));
}

void ReaderHeaderControls::refresh()
{
    const TranscriptListViewModel &library = m_state.library();
    const bool local = hasLocalAudioFile();
    // Any one of the four is enough to offer the button, though it also needs a loaded detail to
    // be visible. During the availability check it shows as busy.
    const bool offered = library.isTranscriptAudioAvailabilityLoading() || library.isSelectedTranscriptAudioAvailable() == true
        || library.isSelectedTranscriptAudioDownloading() || local;
    m_audio->setVisible(m_state.hasLoadedDetail() && offered);
    m_audio->setBusy(library.isSelectedTranscriptAudioDownloading() || library.isTranscriptAudioAvailabilityLoading());
    const QString symbol = local ? (m_player.isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"))
                                 : QStringLiteral("arrow.down.circle");
    m_audio->setSymbol(audioButtonHelpText(), symbol);
    // A running download does not disable the button by itself; without a file on disk,
    // performAudioButtonAction() ignores clicks until the download ends.
    m_audio->button()->setEnabled(local || canDownloadSelectedAudio());

    m_moreActions->setBusy(library.isActionLoading());
    m_moreActions->button()->setEnabled(m_state.hasLoadedDetail() && m_state.canSummarizeSelectedTranscript());
    if (library.isActionLoading())
        m_actionPopover->hide();
}

void ReaderHeaderControls::performAudioButtonAction()
{
    // The file is looked for first, so playing needs neither a loaded detail nor a remote address.
    if (hasLocalAudioFile()) {
        m_player.togglePlayback();
        return;
    }
    if (!canDownloadSelectedAudio() || m_state.library().isSelectedTranscriptAudioDownloading())
        return;
    // The returned task can be dropped: QCoro starts a coroutine at once, and it runs on without
    // its handle.
    downloadAndPlay();
}

QCoro::Task<void> ReaderHeaderControls::downloadAndPlay()
{
    // The controls can be destroyed during the wait, so `self` is tested after it, before any
    // member is read.
    QPointer<ReaderHeaderControls> self(this);
    auto download = m_state.library().downloadSelectedTranscriptAudio();
    const bool downloaded = co_await std::move(download);
    if (!self || !downloaded)
        co_return;
    // The player follows the selection: the downloaded file, without playing yet.
    const auto &local = m_state.library().selectedTranscriptLocalAudioURL();
    // A reported success does not start playback by itself; there must also be a URL with a file
    // behind it.
    if (!local || !hasLocalAudioFile())
        co_return;
    // load() has to come before the toggle, which would otherwise act on whatever the player held
    // before.
    m_player.load(*local);
    m_player.togglePlayback();
}

void ReaderHeaderControls::toggleActionMenu()
{
    if (m_actionPopover->isVisible()) {
        m_actionPopover->hide();
        return;
    }
    if (!m_moreActions->button()->isEnabled() || m_moreActions->isBusy())
        return;
    // The size is settled before the popup is placed and shown; its width is fixed, so only the
    // height adapts to the rows. It opens 4 px below the control: with a control 32 px high, 36 px
    // under its top edge.
    m_actionPopover->adjustSize();
    m_actionPopover->move(m_moreActions->mapToGlobal(QPoint(0, m_moreActions->height() + 4)));
    m_actionPopover->show();
}

} // namespace quendel
