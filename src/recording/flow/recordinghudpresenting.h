#pragma once

namespace quendel {

class RecordingViewModel;

/// What the recording view model asks of the HUD's window controller.
class RecordingHUDPresenting {
public:
    virtual ~RecordingHUDPresenting() = default;

    /// Shows the HUD for `viewModel`, creating its panel when needed.
    virtual void present(RecordingViewModel &viewModel) = 0;
    /// Brings an existing panel to the front unless the screen is shared and the user asked to hide
    /// it then; does nothing without a panel.
    virtual void showPanelRespectingScreenSharing() = 0;
    /// Hides the HUD.
    virtual void dismiss() = 0;
    /// Whether the panel exists and is on screen.
    virtual bool isPanelVisible() const = 0;
};

} // namespace quendel
