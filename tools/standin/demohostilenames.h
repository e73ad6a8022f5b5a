#pragma once

#include <nlohmann/json.hpp>

namespace quendel::standin {

// Names in the demo written the way anyone who sends an invitation or shares a workspace could
// write them: markup that must never be read as HTML, and "&" that must never make a shortcut.
// The window shows each as it stands.

/// An upcoming meeting's title.
inline constexpr const char *hostileMeetingTitle = "1:1 <b>R&D</b> <img src=\"quendel-demo.png\">";
/// An all-day meeting's title, ending in a doubled "&".
inline constexpr const char *hostileOffsiteTitle = "Offsite <a href=\"file:///etc/passwd\">plan</a> &&";
/// A participant of the demo's team meetings.
inline constexpr const char *hostilePersonName = "Jordan <b>Blake</b> & Co";
/// A connected calendar account without an e-mail, so that its name is what the window shows.
inline constexpr const char *hostileCalendarAccountName = "<a href=\"file:///etc/passwd\">Lab</a> & Co";
/// The demo's second calendar account, without an e-mail, so that its name is what the window shows.
inline nlohmann::json hostileCalendarAccount()
{
    return {{"id", 43}, {"display_name", hostileCalendarAccountName}, {"token_health", "active"}};
}
/// A transcript's title, ending in a lone "&".
inline constexpr const char *hostileTranscriptTitle = "Interview <a href=\"file:///etc/passwd\">R&D</a> <img src=\"quendel-demo.png\"> &";
/// The transcript that carries that title.
inline constexpr int hostileTranscriptID = 57;
/// A collection's name.
inline constexpr const char *hostileCollectionName = "Team <b>R&D</b> &";
/// A speaker of the long workshop recording.
inline constexpr const char *hostileSpeakerName = "Jordan <b>Kim</b> & Co";
/// Another speaker of the workshop, with a doubled "&" and a trailing one.
inline constexpr const char *hostileSecondSpeakerName = "Taylor && Brooks &";
/// The organization workspace where the demo user is a member: a lone "&" ("R&D" would make
/// Alt+D a shortcut), a doubled "&&" and a trailing "&".
inline constexpr const char *hostileOrganizationName = "Halden R&D && Sons &";

} // namespace quendel::standin
