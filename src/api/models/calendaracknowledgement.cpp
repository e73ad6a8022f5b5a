/*
 * Reads the optional status word; an answer without one still decodes.
 */
#include "api/models/calendaracknowledgement.h"

namespace quendel {

CalendarAcknowledgement CalendarAcknowledgement::decode(const JsonObject &object)
{
    return {object.optionalString("status")};
}

} // namespace quendel
