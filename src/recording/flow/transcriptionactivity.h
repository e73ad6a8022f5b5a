#pragma once

#include "api/endpoints/uploadstatusresponse.h"
#include "core/cancellationtoken.h"
#include "core/clock.h"
#include "recording/flow/transcriptionactivityitem.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>

namespace quendel {

/// Follows every uploaded recording until the service reports its transcription final, keeping a
/// short list of status items for the activity bar and the HUD. One polling task per upload asks
/// its status provider at once, then every 3 s, or 15 s after a connection failure; a change of an
/// item's state is announced for the notice duration (errors stay announced); a ready item leaves
/// the list when its notice ends, and a finished transcript posts "quendel.transcriptionDidFinish"
/// on the notification hub. Main thread; all waits run on the given clock.
///
/// Roles of the list model: `Qt::DisplayRole` and `TitleRole` the title, then one role per field
/// of `TranscriptionActivityItem`.
class TranscriptionActivity : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY itemsChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        MessageRole,
        DetailRole,
        IsFinishedRole,
        IsReadyRole,
        HasErrorRole,
        IsEmphasizedRole,
    };

    using StatusProvider = std::function<QCoro::Task<UploadStatusResponse>()>;
    /// Runs after every change of the upload's item, with a copy of it; awaited before polling goes on.
    using ItemAction = std::function<QCoro::Task<void>(TranscriptionActivityItem)>;

    static constexpr std::chrono::milliseconds pollInterval{3000};
    static constexpr std::chrono::milliseconds reconnectInterval{15000};
    static constexpr std::chrono::milliseconds defaultNoticeDuration{6000};

    explicit TranscriptionActivity(Clock &clock = Clock::system(),
                                   std::chrono::milliseconds noticeDuration = defaultNoticeDuration,
                                   QObject *parent = nullptr);
    ~TranscriptionActivity() override;

    /// Starts following upload `uploadID`; does nothing when it is already followed or listed.
    void trackUpload(const QString &uploadID, const QString &title, ItemAction itemAction, StatusProvider statusProvider);
    /// Removes a finished item; an unfinished one stays.
    void dismiss(const QString &uploadID);
    /// Stops every poll and notice and empties the list (sign-out).
    void reset();

    const QList<TranscriptionActivityItem> &items() const { return m_items; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    /// Any item was added, changed or removed.
    void itemsChanged();

private:
    static QCoro::Task<void> poll(QPointer<TranscriptionActivity> self, QString uploadID, StatusProvider statusProvider,
                                  ItemAction itemAction, CancellationToken token);
    static QCoro::Task<void> endNotice(QPointer<TranscriptionActivity> self, QString uploadID, CancellationToken token);

    qsizetype indexOf(const QString &uploadID) const;
    /// Applies `change` to the item and publishes the change.
    void update(qsizetype row, const std::function<void(TranscriptionActivityItem &)> &change);
    void presentNotice(const QString &uploadID);
    void finishPolling(const QString &uploadID, const CancellationToken &token);

    Clock &m_clock;
    std::chrono::milliseconds m_noticeDuration;
    QList<TranscriptionActivityItem> m_items;
    QHash<QString, CancellationToken> m_tasks;
    QHash<QString, CancellationToken> m_presentationTasks;
    QHash<QString, QString> m_presentationKeys;
};

} // namespace quendel
