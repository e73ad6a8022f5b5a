#pragma once

#include <QString>

namespace quendel::standin {

/// Keeps the secrets of a whole test run (tokens, codes, verifiers that the stand-in issued or
/// received, secrets that tests made up) in files below QUENDEL_TEST_ROOT, one per process, so the
/// run's last check can look for every one of them in every file the run wrote. Does nothing
/// outside such a run. Thread-safe.
void recordSecret(const QString &secret);

} // namespace quendel::standin
