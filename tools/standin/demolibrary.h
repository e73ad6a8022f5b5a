#pragma once

#include "standin/standinserver.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace quendel::standin {

/// A transcript library served by logic: the list newest first in cursor pages (rows after the
/// cursor, or with "cursor_direction=ASC" the rows newer than it, oldest first), the collections,
/// a search over titles, details with utterances, and the audio of its file ids. Rows whose
/// "available_after" lies in the future stay hidden until then; the edits of `DemoOperations`
/// change the rows. Thread-safe.
class DemoLibrary {
public:
    using Now = std::function<QDateTime()>;

    /// `transcripts` newest first, each a transcript object as the service sends it (with "id",
    /// "uuid", "headline", "file_id", "collections" …), optionally with "available_after" (seconds
    /// since 1970); `audio` is served for every row's file id.
    DemoLibrary(nlohmann::json transcripts, nlohmann::json collections, int pageSize, QByteArray audio,
                Now now = [] { return QDateTime::currentDateTimeUtc(); });

    /// The demo workspace: 60 transcripts in three collections (some starred, some shared from a
    /// team workspace), the second newest ("demo-transcript-59") a workshop of 3,000 utterances
    /// among seven speakers, pages of 20, a short Ogg/Opus recording made with ffmpeg, and one more
    /// transcript a minute after `start` (by `now`).
    static std::shared_ptr<DemoLibrary> demo(const QDateTime &start = QDateTime::currentDateTimeUtc(),
                                             Now now = [] { return QDateTime::currentDateTimeUtc(); });

    /// Adds `transcript` as the newest row.
    void addTranscript(const nlohmann::json &transcript);

    /// The detail of the visible transcript `uuid`: its row with utterances, their joined text, a
    /// duration up to the last utterance's end, and a summary. Lists and search hits leave the
    /// utterances out.
    std::optional<nlohmann::json> detail(const std::string &uuid) const;
    /// The collection `uuid` as the collections list has it.
    std::optional<nlohmann::json> collection(const std::string &uuid) const;
    /// The collections list (without counts), and its replacement.
    nlohmann::json collections() const;
    void setCollections(nlohmann::json collections);
    /// Number of visible transcripts in the collection `uuid`.
    size_t transcriptCount(const std::string &uuid) const;
    /// Applies `change` to the row of the visible transcript `uuid`; false when there is none.
    bool update(const std::string &uuid, const std::function<void(nlohmann::json &row)> &change);
    /// Takes the visible transcript `uuid` out of the library; false when there is none.
    bool remove(const std::string &uuid);

    Reply listReply(const RecordedRequest &request) const;
    Reply collectionsReply() const;
    Reply searchReply(const RecordedRequest &request) const;
    Reply detailReply(const RecordedRequest &request) const;
    /// HEAD and GET of "/audio/<file id>.ogg".
    Reply audioReply(const RecordedRequest &request) const;

private:
    /// The rows visible now, newest first.
    nlohmann::json visibleTranscripts() const;
    /// Whether `row` is visible at `now` (seconds since 1970).
    static bool isVisible(const nlohmann::json &row, double now);
    double nowSeconds() const;

    mutable QMutex m_mutex;
    nlohmann::json m_transcripts;
    nlohmann::json m_collections;
    int m_pageSize;
    QByteArray m_audio;
    Now m_now;
};

/// A short Ogg/Opus recording made with ffmpeg (a tone of `seconds`); empty when ffmpeg fails.
QByteArray makeDemoAudio(int seconds = 3);

/// Guards a handler (for instance with `requireSignIn`).
using HandlerWrap = std::function<StandinServer::Handler(StandinServer::Handler)>;

/// Routes `method` `pattern` on `server` to `handler`, passed through `wrap` when given.
void serveWrapped(StandinServer &server, const HandlerWrap &wrap, const QByteArray &method, const QByteArray &pattern,
                  StandinServer::Handler handler);

/// Serves every route of `library` on `server`, each handler passed through `wrap` when given.
void installLibraryRoutes(StandinServer &server, std::shared_ptr<DemoLibrary> library, const HandlerWrap &wrap = {});

class DemoSorting;

/// Serves the demo library on `server` with its operations (`DemoOperations`), its collections
/// per workspace (`DemoCollections`) and automatic sorting (`DemoSorting`, with no proposal yet),
/// each route answering only a signed-in client; the library's late transcript arrives a minute
/// after `start`. Returns the sorting, to which proposals may be added.
std::shared_ptr<DemoSorting> installDemoLibrary(StandinServer &server,
                                                const QDateTime &start = QDateTime::currentDateTimeUtc());

} // namespace quendel::standin
