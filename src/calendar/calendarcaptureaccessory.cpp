/*
 * A tool button that shows which calendar event is linked to a capture and lets the user change
 * that link. The shared capture state holds the link and the suggestions. Its change signals
 * redraw only the label, while the menu is refilled each time it is about to open. Choosing a
 * suggestion, unlinking, or picking in the separate picker window all write back through the
 * state's setEvent. The button stays hidden until it has both a client and a state.
 */
#include "calendar/calendarcaptureaccessory.h"

#include "calendar/calendarmeetingpicker.h"
#include "api/apiclient.h"
#include "calendar/capture/calendarcapturestate.h"
#include "core/localizedtext.h"
#include "ui/design/mnemonicsafe.h"
#include "ui/design/palette.h"
#include "ui/design/plaintext.h"
#include "ui/design/sheetframe.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QMenu>

namespace quendel {

namespace {

// Keeps the fraction, so 1500 ms since the epoch becomes 1.5. An unset moment stays unset instead
// of turning into 0, which would be a real time.
std::optional<double> secondsOf(const std::optional<QDateTime> &moment)
{
    return moment ? std::optional<double>(double(moment->toMSecsSinceEpoch()) / 1000.0) : std::nullopt;
}

} // namespace

CalendarCaptureAccessory::CalendarCaptureAccessory(CalendarCaptureState &state, APIClient *client, QWidget *parent)
    : QToolButton(parent)
    , m_state(&state)
    , m_client(client)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setFont(Theme::uiFont(11));
    setIconSize(QSize(12, 12));
    setIcon(symbols::icon(QStringLiteral("calendar"), palette::workspaceSecondaryTextColor));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(40);
    auto *menu = new QMenu(this);
    setMenu(menu);
    // The items follow the state when the menu opens: nothing the user presses is rebuilt under them.
    connect(menu, &QMenu::aboutToShow, this, &CalendarCaptureAccessory::rebuildMenu);
    connect(&state, &CalendarCaptureState::eventChanged, this, &CalendarCaptureAccessory::refreshLabel);
    connect(&state, &CalendarCaptureState::suggestionsChanged, this, &CalendarCaptureAccessory::refreshLabel);
    rebuildMenu();
    refreshLabel();
}

void CalendarCaptureAccessory::setAPIClient(APIClient *client)
{
    m_client = client;
    refreshLabel();
}

// The order of the checks is the priority: a linked event's title wins over the hint about
// suggestions, and the generic invitation comes last.
QString CalendarCaptureAccessory::labelText() const
{
    if (!m_state)
        return {};
    if (m_state->event())
        return m_state->event()->title;
    if (!m_state->suggestions().isEmpty())
        return localizedEnglishText("Meeting nearby \u00b7 Link recording");
    return localizedEnglishText("Link meeting");
}

void CalendarCaptureAccessory::refreshLabel()
{
    setVisible(m_client && m_state);
    const QString label = labelText();
    setToolTip(plainRichText(label));
    setAccessibleName(label);
    // With a width of 200 and the 12-pixel icon, the text gets 200 - 12 - 16 = 172 pixels. Widths
    // under 28 would give a negative result, so it is clamped to 0 below. The tooltip and
    // accessible name keep the full label.
    const int available = width() - iconSize().width() - 16;
    setText(mnemonicSafe(fontMetrics().elidedText(label, Qt::ElideRight, std::max(available, 0))));
}

void CalendarCaptureAccessory::resizeEvent(QResizeEvent *event)
{
    QToolButton::resizeEvent(event);
    // The elided text depends on the width, so it has to be cut again after each resize.
    refreshLabel();
}

void CalendarCaptureAccessory::rebuildMenu()
{
    QMenu *items = menu();
    items->clear();
    if (!m_state)
        return;
    for (const CalendarEvent &suggestion : m_state->suggestions()) {
        QAction *action = items->addAction(mnemonicSafe(suggestion.title));
        // The suggestion is captured by value, so the action still links the right event if the
        // list changes while the menu is open.
        connect(action, &QAction::triggered, this, [state = m_state, suggestion]() {
            if (state)
                state->setEvent(suggestion);
        });
    }
    connect(items->addAction(localizedEnglishText("Choose meeting\u2026")), &QAction::triggered, this,
            &CalendarCaptureAccessory::openPicker);
    if (m_state->event()) {
        connect(items->addAction(localizedEnglishText("Unlink meeting")), &QAction::triggered, this, [state = m_state]() {
            if (state)
                state->setEvent(std::nullopt);
        });
    }
}

CalendarMeetingPicker *CalendarCaptureAccessory::picker() const
{
    return m_picker.data();
}

CalendarMeetingPicker *CalendarCaptureAccessory::openPicker()
{
    if (!m_client || !m_state)
        return nullptr;
    if (m_picker)
        m_picker->close();
    // The callback captures this guarded pointer rather than the button, because the picker
    // belongs to the window and may outlive both.
    QPointer<CalendarCaptureState> state = m_state;
    // Parented to the HUD, which never takes focus itself: the picker is raised and activated.
    auto *picker = new CalendarMeetingPicker(*m_client, secondsOf(m_state->start()), secondsOf(m_state->end()),
                                             [state](const CalendarEvent &event) {
                                                 if (state)
                                                     state->setEvent(event);
                                             },
                                             window());
    picker->setAttribute(Qt::WA_DeleteOnClose);
    SheetFrame::attach(*picker);
    m_picker = picker;
    picker->show();
    picker->raise();
    picker->activateWindow();
    return picker;
}

} // namespace quendel
