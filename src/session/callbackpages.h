#pragma once

#include <QString>
#include <QUrl>

namespace quendel {

/// The page the loopback listener answers a redirect with: it reports success and sends the browser
/// on to `landingPage` at once.
QString makeCallbackSuccessPage(const QUrl &landingPage);

/// The page of every refused request (400, 404, 405).
QString makeCallbackNotFoundPage();

} // namespace quendel
