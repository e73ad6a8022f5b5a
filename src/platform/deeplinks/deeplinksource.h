#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace quendel {

/// Where a step in the browser hands control back: the application's own links ("quendel://…")
/// that reach this process, given to whoever waits for the next one.
class DeepLinkSource {
public:
    /// Called once: with the link as it arrived, or with nothing when a newer wait took its place.
    using Receiver = std::function<void(const std::optional<QString> &address)>;
    /// Keeps a wait registered while it lives; releasing it ends the wait without a call.
    using Wait = std::shared_ptr<void>;

    virtual ~DeepLinkSource() = default;

    /// Waits for the next link; an earlier wait still registered ends with nothing.
    [[nodiscard]] virtual Wait waitForNextLink(Receiver receiver) = 0;
};

} // namespace quendel
