/*
 * Assembles the plans listing by handing each nested part to the decoder of its own type, so a
 * change to a plan or usage member is made there.
 */
#include "api/models/billingsnapshot.h"

namespace quendel {

BillingRecording BillingRecording::decode(const JsonObject &object)
{
    BillingRecording recording;
    recording.id = object.requiredString("id");
    recording.title = object.requiredString("title");
    // A recording without a reason still decodes, unlike one without an id or title.
    recording.reason = object.optionalString("reason");
    return recording;
}

BillingSnapshot BillingSnapshot::decode(const JsonObject &object)
{
    BillingSnapshot snapshot;
    snapshot.plans = decodeObjectList<BillingPlan>(object.requiredArray("plans"));
    snapshot.usage = BillingStatus::decode(object.requiredObject("usage"));
    snapshot.accountUuid = object.requiredString("accountUuid");
    snapshot.workspaceUuid = object.requiredString("workspaceUuid");
    snapshot.blockedRecordings = decodeObjectList<BillingRecording>(object.requiredArray("blockedRecordings"));
    return snapshot;
}

} // namespace quendel
