/*
 * Decodes the connection to one export destination, where the provider and the connected flag are
 * required and the account and target name may be missing.
 */
#include "api/models/exportconnections.h"

namespace quendel {

ExportConnection ExportConnection::decode(const JsonObject &object)
{
    ExportConnection connection;
    connection.provider = object.requiredString("provider");
    connection.connected = object.requiredBool("connected");
    connection.account = object.optionalString("account");
    connection.targetName = object.optionalString("targetName");
    return connection;
}

} // namespace quendel
