#pragma once

#include <QPointer>
#include <QToolButton>

namespace quendel {

class APIClient;
class CalendarCaptureState;
class CalendarMeetingPicker;

/// The recording HUD's meeting menu: names the linked meeting or invites the user to link one,
/// offers the meetings suggested around the recording, the meeting picker and unlinking. Hidden
/// without an API client.
class CalendarCaptureAccessory : public QToolButton {
    Q_OBJECT
public:
    CalendarCaptureAccessory(CalendarCaptureState &state, APIClient *client, QWidget *parent = nullptr);

    /// The client the picker and the label need; none hides the accessory.
    void setAPIClient(APIClient *client);
    /// The full label, before eliding.
    QString labelText() const;
    /// Opens the meeting picker with the recording's start and end, over the HUD.
    CalendarMeetingPicker *openPicker();
    /// The picker opened last, while it is open.
    CalendarMeetingPicker *picker() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshLabel();
    void rebuildMenu();

    QPointer<CalendarCaptureState> m_state;
    QPointer<APIClient> m_client;
    QPointer<CalendarMeetingPicker> m_picker;
};

} // namespace quendel
