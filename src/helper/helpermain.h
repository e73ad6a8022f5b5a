#pragma once

namespace quendel {

/// The helper process: prepares its log, serves conversions on the session bus under
/// "io.tarnelo.Quendel.Helper" until it is ended or its bus goes away. Returns 1 when the name
/// cannot be owned.
/// "--test-allow-ffmpeg-override" lets requests name the ffmpeg to run; only tests pass it.
int helperMain(int argc, char **argv);

} // namespace quendel
