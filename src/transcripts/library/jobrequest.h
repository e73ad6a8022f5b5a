#pragma once

#include "api/apiclient.h"
#include "api/apiurl.h"
#include "api/endpoints/endpointrequest.h"

#include <QString>
#include <QCoro/QCoroTask>

namespace quendel {

/// One poll of a queued service job: GET job/<id> for the selected team workspace, read as `Response`.
template <typename Response>
QCoro::Task<Response> fetchServiceJob(APIClient &client, const QString &jobID, const CancellationToken &token)
{
    return client.request<Response>(
        endpointRequest("GET", QStringLiteral("job/") + pathSegment(jobID), WorkspaceScope::TeamHeader, token));
}

} // namespace quendel
