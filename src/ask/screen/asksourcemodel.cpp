#include "ask/screen/asksourcemodel.h"

#include "core/error.h"

#include <QPointer>

namespace quendel {

AskSourceModel::AskSourceModel(PageLoader loadPage, QObject *parent)
    : QObject(parent)
    , m_loadPage(std::move(loadPage))
{
}

QCoro::Task<void> AskSourceModel::loadNextPage(std::optional<CancellationToken> cancellation)
{
    if (m_isLoading || !m_next)
        co_return;
    const qint64 offset = *m_next;
    const QUuid token = m_generation;
    QPointer<AskSourceModel> self(this);
    m_isLoading = true;
    m_error.reset();
    Q_EMIT changed();
    const auto current = [&] { return self && m_generation == token; };
    const auto wanted = [&] { return current() && !(cancellation && cancellation->isCancelled()); };
    try {
        auto loading = m_loadPage(offset);
        const ask::AskSourceResponse reply = co_await std::move(loading);
        if (wanted()) {
            QStringList texts;
            for (const auto &item : reply.items)
                texts << item.text;
            const QString page = texts.join(QStringLiteral("\n\n"));
            if (!m_text.isEmpty() && !page.isEmpty())
                m_text += QStringLiteral("\n\n");
            m_text += page;
            m_title = reply.title;
            m_next = reply.nextOffset;
            m_audioURL = reply.audioUrl;
            m_isAuthorized = true;
        }
    } catch (const std::exception &failure) {
        if (wanted()) {
            m_text.clear();
            m_audioURL.reset();
            m_next = 0;
            m_isAuthorized = false;
            m_error = errorText(failure);
        }
    }
    if (current()) {
        m_isLoading = false;
        Q_EMIT changed();
    }
}

void AskSourceModel::reset()
{
    m_generation = QUuid::createUuid();
    m_text.clear();
    m_title.clear();
    m_audioURL.reset();
    m_next = 0;
    m_isLoading = false;
    m_isAuthorized = false;
    m_error.reset();
    Q_EMIT changed();
}

} // namespace quendel
