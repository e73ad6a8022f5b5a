#pragma once

#include "support/logcapture.h"

#include <QStringList>

namespace quendel::test {

/// Adds secrets (tokens, codes, verifiers) that must never appear in any log of the test run.
void rememberSecrets(const QStringList &secrets);
/// Every secret remembered so far.
QStringList rememberedSecrets();

} // namespace quendel::test
