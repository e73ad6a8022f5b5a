#include "recording/hud/recordinghudmenu.h"

#include "core/localizedtext.h"

namespace quendel {

using Kind = RecordingHUDMenuItem::Kind;

QString RecordingHUDMenuItem::title() const
{
    switch (kind) {
    case Kind::Minimize: return localizedText(QStringLiteral("recording.hud.minimize"), QStringLiteral("Minimize HUD"));
    case Kind::Pause: return localizedText(QStringLiteral("recording.hud.pause_recording"), QStringLiteral("Pause recording"));
    case Kind::Resume: return localizedText(QStringLiteral("recording.hud.resume.help"), QStringLiteral("Resume recording"));
    case Kind::AlwaysOnTop: return localizedText(QStringLiteral("recording.hud.always_on_top"), QStringLiteral("Always on top"));
    case Kind::Separator: return {};
    case Kind::OpenApplication: return localizedText(QStringLiteral("recording.hud.open_app"), QStringLiteral("Open Quendel"));
    case Kind::Settings: return localizedText(QStringLiteral("recording.hud.settings"), QStringLiteral("Recording Settings…"));
    case Kind::CloseHUD: return localizedText(QStringLiteral("recording.hud.close_hud"), QStringLiteral("Close HUD"));
    case Kind::CancelRecording: return localizedText(QStringLiteral("recording.hud.cancel_menu"), QStringLiteral("Cancel recording…"));
    }
    return {};
}

QString RecordingHUDMenuItem::symbol() const
{
    switch (kind) {
    case Kind::Minimize: return QStringLiteral("minus");
    case Kind::Pause: return QStringLiteral("pause.fill");
    case Kind::Resume: return QStringLiteral("play.fill");
    case Kind::AlwaysOnTop: return QStringLiteral("pin");
    case Kind::Separator: return {};
    case Kind::OpenApplication: return QStringLiteral("window");
    case Kind::Settings: return QStringLiteral("slider.horizontal.3");
    case Kind::CloseHUD: return QStringLiteral("xmark");
    case Kind::CancelRecording: return QStringLiteral("trash");
    }
    return {};
}

QList<RecordingHUDMenuItem> recordingHUDMenuItems(RecordingHUDState state, bool isBusy, bool isCloseConfirmationVisible)
{
    using State = RecordingHUDState;
    QList<RecordingHUDMenuItem> items;
    items.append({Kind::Minimize, state == State::Recording && !isBusy && !isCloseConfirmationVisible});
    if (state == State::Recording)
        items.append({Kind::Pause, !isBusy});
    if (state == State::Paused && !isCloseConfirmationVisible)
        items.append({Kind::Resume, !isBusy});
    items.append({Kind::AlwaysOnTop, true});
    items.append({Kind::Separator, true});
    items.append({Kind::OpenApplication, true});
    items.append({Kind::Settings, true});
    items.append({Kind::Separator, true});
    if (state == State::Idle || state == State::Uploading || state == State::Done)
        items.append({Kind::CloseHUD, !isBusy || state == State::Uploading});
    else
        items.append({Kind::CancelRecording, !isBusy});
    return items;
}

} // namespace quendel
