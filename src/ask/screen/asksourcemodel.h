#pragma once

#include "ask/engine/asksourceresponse.h"
#include "core/cancellationtoken.h"

#include <QObject>
#include <QUrl>
#include <QUuid>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace quendel {

/// The cited recording's transcript text, loaded page by page for the source sheet, with its
/// title and audio address. A reply that a reset overtook is dropped.
class AskSourceModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isAuthorized READ isAuthorized NOTIFY changed)
public:
    /// Fetches the page that starts at an offset.
    using PageLoader = std::function<QCoro::Task<ask::AskSourceResponse>(qint64 offset)>;

    explicit AskSourceModel(PageLoader loadPage, QObject *parent = nullptr);

    const QString &text() const { return m_text; }
    const QString &title() const { return m_title; }
    /// Where the next page starts; none once the service said there is no more.
    std::optional<qint64> next() const { return m_next; }
    const std::optional<QUrl> &audioURL() const { return m_audioURL; }
    bool isLoading() const { return m_isLoading; }
    /// A page loaded since the model was created, reset or last failed.
    bool isAuthorized() const { return m_isAuthorized; }
    const std::optional<QString> &error() const { return m_error; }

    /// Loads the page at `next` and appends it; nothing while a load runs or when there is no
    /// more. A failure discards what was loaded, so the next load starts again at 0. A reply that
    /// arrives after `cancellation` was cancelled is dropped.
    QCoro::Task<void> loadNextPage(std::optional<CancellationToken> cancellation = std::nullopt);
    /// Back to the fresh state; a load in flight changes nothing when it ends.
    void reset();

Q_SIGNALS:
    void changed();

private:
    PageLoader m_loadPage;
    QUuid m_generation = QUuid::createUuid();
    QString m_text;
    QString m_title;
    std::optional<qint64> m_next = 0;
    std::optional<QUrl> m_audioURL;
    bool m_isLoading = false;
    bool m_isAuthorized = false;
    std::optional<QString> m_error;
};

} // namespace quendel
