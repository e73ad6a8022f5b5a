#pragma once

namespace quendel {

class AccountViewController;

/// Returns the reader to the plain transcript: no summary, no translation, no AI output.
void showPlainTranscript(AccountViewController &controller);

} // namespace quendel
