#pragma once

#include <QString>
#include <QUrl>

namespace quendel {

/// Opens the desktop's mail composer with a subject and a body: through the desktop portal's
/// e-mail interface where the session has one, else through a mailto: address.
class EmailLinkComposer {
public:
    /// The mailto: address with `subject` and `body`, every character that is not plain encoded.
    static QUrl mailtoAddress(const QString &subject, const QString &body);
    /// Starts the composer; false when neither the portal nor a mail handler took it.
    static bool compose(const QString &subject, const QString &body);
};

} // namespace quendel
