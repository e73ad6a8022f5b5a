/*
 * Reads, writes and deletes one secret per service and account through libsecret's blocking calls.
 * The store's methods copy their arguments into jobs for one shared worker thread; each job
 * connects, builds the attributes, searches, and then acts on the items found. Failures leave the
 * helpers as `SecretServiceError`: reads and saves pass them to the awaiting caller, while
 * `prepare()` and `remove()` drop them. Small owner types release libsecret's objects on every way
 * out, thrown errors included.
 */
#include "session/secretservicestore.h"

#include "core/serialworker.h"
#include "session/secretserviceerror.h"

#include <QStringDecoder>
#include <QCoro/QCoroFuture>

// libsecret's headers use "signals" as an identifier, which Qt's keywords would break.
#undef signals
#include <libsecret/secret.h>

namespace quendel {

namespace {

// Building attributes, searching and creating all use this one schema. Its name is stored with
// each item and matched in searches, so changing it would hide items already saved. The null entry
// ends the attribute list.
const SecretSchema *itemSchema()
{
    static const SecretSchema schema = {
        "io.tarnelo.Quendel",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// Takes over one reference and gives it back on destruction. It cannot be copied, since two owners
// would release the same reference twice.
template <typename T>
struct GObjectPtr {
    T *ptr = nullptr;
    GObjectPtr() = default;
    explicit GObjectPtr(T *p) : ptr(p) {}
    GObjectPtr(const GObjectPtr &) = delete;
    GObjectPtr &operator=(const GObjectPtr &) = delete;
    ~GObjectPtr()
    {
        if (ptr)
            g_object_unref(ptr);
    }
};

// GLib expects a null error pointer going into a call, so code that loops makes a fresh holder for
// each pass.
struct ErrorHolder {
    GError *error = nullptr;
    ~ErrorHolder() { g_clear_error(&error); }
};

// Owns the list and one reference to each item; pointers taken from the entries are borrowed and
// valid only while this lives.
struct ItemList {
    GList *items = nullptr;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

// The table keeps its own copies of the strings, so the temporary UTF-8 buffers only need to last
// through the call. The final null ends the argument list.
struct Attributes {
    GHashTable *table;
    Attributes(const QString &service, const QString &account)
        : table(secret_attributes_build(itemSchema(), "service", service.toUtf8().constData(), "account",
                                        account.toUtf8().constData(), nullptr))
    {
    }
    ~Attributes() { g_hash_table_unref(table); }
};

// `error` must not be null. The message is copied into the exception, so the caller's holder can
// free the error during unwinding. D-Bus and I/O errors count as an unavailable service, and
// whatever is neither that nor a locked keyring as `Failed`.
[[noreturn]] void throwFor(const GError *error)
{
    auto reason = SecretServiceError::Reason::Failed;
    if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR)
        reason = SecretServiceError::Reason::Unavailable;
    else if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        reason = SecretServiceError::Reason::Locked;
    throw SecretServiceError::unexpectedStatus(error->code, reason, QString::fromUtf8(error->message));
}

[[noreturn]] void throwLocked()
{
    throw SecretServiceError::unexpectedStatus(SECRET_ERROR_IS_LOCKED, SecretServiceError::Reason::Locked,
                                          QStringLiteral("The keyring is locked."));
}

// The caller owns the returned reference. A null service without an error is also reported as
// unavailable, so the result is never null.
SecretService *connectToService()
{
    ErrorHolder holder;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &holder.error);
    if (!service) {
        if (holder.error)
            throwFor(holder.error);
        throw SecretServiceError::unexpectedStatus(SECRET_ERROR_PROTOCOL, SecretServiceError::Reason::Unavailable,
                                              QStringLiteral("No Secret Service."));
    }
    return service;
}

/// Every item of the account, locked ones included. Never unlocks: that could wait for a prompt.
void findItems(SecretService *service, const Attributes &attributes, bool loadSecrets, ItemList &out)
{
    ErrorHolder holder;
    // Without this flag the search stops at the first match, which could be a locked item hiding
    // an unlocked one.
    int flags = SECRET_SEARCH_ALL;
    if (loadSecrets)
        flags |= SECRET_SEARCH_LOAD_SECRETS;
    out.items = secret_service_search_sync(service, itemSchema(), attributes.table, SecretSearchFlags(flags),
                                           nullptr, &holder.error);
    if (holder.error)
        throwFor(holder.error);
}

std::optional<QString> readItem(const QString &serviceName, const QString &account)
{
    GObjectPtr<SecretService> service(connectToService());
    const Attributes attributes(serviceName, account);
    ItemList found;
    findItems(service.ptr, attributes, true, found);
    if (!found.items)
        return std::nullopt;
    SecretItem *item = nullptr;
    // The first unlocked item wins: of a locked and an unlocked one, the second is read. If all
    // are locked the read throws, because an empty result would mean that nothing is stored.
    for (GList *entry = found.items; entry; entry = entry->next) {
        if (!secret_item_get_locked(SECRET_ITEM(entry->data))) {
            item = SECRET_ITEM(entry->data);
            break;
        }
    }
    if (!item)
        throwLocked();
    SecretValue *value = secret_item_get_secret(item);
    if (!value)
        throw SecretServiceError::invalidItemData();
    gsize length = 0;
    const gchar *data = secret_value_get(value, &length);
    // `data` belongs to `value`, so the bytes are copied before the reference is released.
    const QByteArray bytes(data, qsizetype(length));
    secret_value_unref(value);
    // Stateless decoding makes a sequence cut off at the end an error instead of holding it for a
    // next call: a lone final byte 0xC3 is rejected. The decoding runs on conversion to `QString`,
    // so `hasError()` is asked afterwards.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw SecretServiceError::invalidItemData();
    return text;
}

void saveItem(const QString &serviceName, const QString &account, const QString &text)
{
    GObjectPtr<SecretService> service(connectToService());
    const Attributes attributes(serviceName, account);
    const QByteArray bytes = text.toUtf8();
    SecretValue *value = secret_value_new(bytes.constData(), bytes.size(), "text/plain");
    // Releases the value on every exit, including the throws below.
    struct ValueRef {
        SecretValue *v;
        ~ValueRef() { secret_value_unref(v); }
    } valueRef{value};

    // The item is replaced in place: deleting first would lose the token if the write then failed.
    ItemList found;
    findItems(service.ptr, attributes, false, found);
    if (found.items) {
        bool written = false;
        // Every unlocked match gets the new secret, because `readItem()` takes whichever unlocked
        // one comes first. Locked ones are passed over, and it is an error only if nothing was
        // written.
        for (GList *entry = found.items; entry; entry = entry->next) {
            auto *item = SECRET_ITEM(entry->data);
            if (secret_item_get_locked(item))
                continue;
            ErrorHolder holder;
            if (!secret_item_set_secret_sync(item, value, nullptr, &holder.error))
                throwFor(holder.error);
            written = true;
        }
        if (!written)
            throwLocked();
        return;
    }

    ErrorHolder holder;
    GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        service.ptr, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &holder.error));
    if (holder.error)
        throwFor(holder.error);
    // A missing default collection comes back as null without an error, so it needs its own check.
    if (!collection.ptr)
        throw SecretServiceError::unexpectedStatus(SECRET_ERROR_NO_SUCH_OBJECT, SecretServiceError::Reason::Failed,
                                              QStringLiteral("The keyring has no default collection."));
    if (secret_collection_get_locked(collection.ptr))
        throwLocked();
    const QByteArray label = serviceName.toUtf8();
    // The replace flag covers an item with the same attributes that appeared after the search: it
    // is overwritten, not duplicated.
    GObjectPtr<SecretItem> created(secret_item_create_sync(collection.ptr, itemSchema(), attributes.table,
                                                           label.constData(), value, SECRET_ITEM_CREATE_REPLACE,
                                                           nullptr, &holder.error));
    if (holder.error)
        throwFor(holder.error);
}

void deleteItem(const QString &serviceName, const QString &account)
{
    GObjectPtr<SecretService> service(connectToService());
    const Attributes attributes(serviceName, account);
    ItemList found;
    findItems(service.ptr, attributes, false, found);
    for (GList *entry = found.items; entry; entry = entry->next) {
        auto *item = SECRET_ITEM(entry->data);
        // A locked item could only go after an unlock prompt, which nobody may be there to answer.
        if (secret_item_get_locked(item))
            continue;
        // The error is collected only to be freed; one failed deletion does not keep the loop from
        // the remaining items.
        ErrorHolder holder;
        secret_item_delete_sync(item, nullptr, &holder.error);
    }
}

/// libsecret keeps one connection per process and is not safe to use from several threads, so
/// every store shares one worker thread.
SerialWorker &secretServiceWorker()
{
    static SerialWorker worker(QStringLiteral("com.quendel.auth.secret_service"));
    return worker;
}

} // namespace

SecretServiceStore::SecretServiceStore(QString service)
    : m_service(std::move(service))
    , m_worker(secretServiceWorker())
{
}

SecretServiceStore::~SecretServiceStore() = default;

QCoro::Task<std::optional<QString>> SecretServiceStore::readString(QString account)
{
    // Named, not a temporary inside co_await: GCC 12 destroys such temporaries twice.
    auto reading = m_worker.submit([service = m_service, account] { return readItem(service, account); });
    co_return co_await reading;
}

QCoro::Task<void> SecretServiceStore::save(QString value, QString account)
{
    auto saving = m_worker.submit([service = m_service, account, value] { saveItem(service, account, value); });
    co_await saving;
}

void SecretServiceStore::prepare()
{
    // A failure here is dropped because each later call connects for itself and meets the error
    // again.
    m_worker.post([] {
        try {
            // libsecret keeps the connected service for the reads that follow.
            GObjectPtr<SecretService> service(connectToService());
        } catch (const SecretServiceError &) {
        }
    });
}

void SecretServiceStore::remove(QString account)
{
    m_worker.post([service = m_service, account] {
        try {
            deleteItem(service, account);
        } catch (const SecretServiceError &) {
            // Nobody waits for a deletion; a failure leaves the item for the next sign-out.
        }
    });
}

void SecretServiceStore::waitForIdle()
{
    m_worker.waitForIdle();
}

} // namespace quendel
