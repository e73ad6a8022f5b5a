#pragma once

#include "core/cancellationtoken.h"

#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace quendel {

class TranscriptListViewModel;

/// The kinds of list-model work that only the newest request of its kind may finish.
enum class LatestOperation { Search, Detail, Summary, Translation, Action, AudioAvailability, AudioDownload };
inline constexpr int latestOperationCount = 7;

/// What one operation of the transcript list copies before its first wait, so that after every wait
/// it can tell whether its result is still wanted. Checks, in this order: the list model still
/// exists, the operation's cancellation token is live, then the values the operation watches (the
/// workspace context version, the library-filter token, its latest-request id, the selected
/// transcript) are unchanged.
///
///     LibraryOperationGuard guard(*this, token);
///     guard.watchingContext().watchingLatest(LatestOperation::Detail);
///     auto reply = co_await std::move(request);
///     if (!guard.holds())
///         co_return;          // `this` may be gone: touch nothing
class LibraryOperationGuard {
public:
    explicit LibraryOperationGuard(TranscriptListViewModel &model, std::optional<CancellationToken> token = std::nullopt);

    /// Copies the workspace store's context version.
    LibraryOperationGuard &watchingContext();
    /// Copies the library-filter token.
    LibraryOperationGuard &watchingLibraryFilter();
    /// Copies the current id of `operation` (renew it first when starting a new one).
    LibraryOperationGuard &watchingLatest(LatestOperation operation);
    /// Remembers the transcript that must still be selected.
    LibraryOperationGuard &watchingSelection(QString transcriptID);

    bool isModelAlive() const { return !m_model.isNull(); }
    /// The model exists and the token (if any) is not cancelled.
    bool isLive() const;
    /// Live, and every watched value unchanged.
    bool holds() const;

    // Each check on its own, for steps that need only some of them; each is false once the
    // model is gone and true for a value that is not watched.
    bool contextHolds() const;
    bool libraryFilterHolds() const;
    bool latestHolds() const;
    bool selectionHolds() const;

    /// The model; null once it is gone.
    TranscriptListViewModel *model() const { return m_model.data(); }
    const std::optional<CancellationToken> &token() const { return m_token; }
    std::optional<qint64> contextVersion() const { return m_contextVersion; }
    std::optional<quint64> libraryFilterToken() const { return m_libraryFilter; }

private:
    QPointer<TranscriptListViewModel> m_model;
    std::optional<CancellationToken> m_token;
    std::optional<qint64> m_contextVersion;
    std::optional<quint64> m_libraryFilter;
    std::optional<LatestOperation> m_latestOperation;
    quint64 m_latestId = 0;
    std::optional<QString> m_selection;
};

} // namespace quendel
