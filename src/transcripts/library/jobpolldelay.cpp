#include "transcripts/library/jobpolldelay.h"

namespace quendel {

std::chrono::milliseconds jobPollDelay(double elapsedSeconds)
{
    using std::chrono::seconds;
    if (elapsedSeconds < 0 || elapsedSeconds >= 239)
        return seconds(10);
    if (elapsedSeconds < 15)
        return seconds(1);
    if (elapsedSeconds < 95)
        return seconds(2);
    return seconds(3);
}

} // namespace quendel
