#pragma once

#include <QString>

namespace quendel {

/// What the main window shows: the Ask screen, the calendar, a library section, a collection or
/// one transcript. The window starts on Ask.
class SidebarSelection {
public:
    enum class Kind { ask, calendar, allTranscripts, favourites, collection, transcript };

    static SidebarSelection ask() { return SidebarSelection(Kind::ask); }
    static SidebarSelection calendar() { return SidebarSelection(Kind::calendar); }
    static SidebarSelection allTranscripts() { return SidebarSelection(Kind::allTranscripts); }
    static SidebarSelection favourites() { return SidebarSelection(Kind::favourites); }
    static SidebarSelection collection(QString collectionId) { return {Kind::collection, std::move(collectionId)}; }
    static SidebarSelection transcript(QString transcriptId) { return {Kind::transcript, std::move(transcriptId)}; }

    Kind kind() const { return m_kind; }
    /// The collection or transcript identifier; empty for the other kinds.
    const QString &identifier() const { return m_identifier; }

    bool operator==(const SidebarSelection &) const = default;

private:
    explicit SidebarSelection(Kind kind) : m_kind(kind) {}
    SidebarSelection(Kind kind, QString identifier) : m_kind(kind), m_identifier(std::move(identifier)) {}

    Kind m_kind;
    QString m_identifier;
};

size_t qHash(const SidebarSelection &selection, size_t seed = 0);

/// The user's choice between the plain transcript and speaker rows.
enum class TranscriptDisplayModePreference { automatic, transcript, utterances };

} // namespace quendel
