/*
 * Turns a permissions object into plain yes-or-no flags, with one lenient lookup per JSON key.
 */
#include "api/models/transcripteffectivepermissions.h"

#include "api/json/lenientdecoding.h"

namespace quendel {

TranscriptEffectivePermissions TranscriptEffectivePermissions::decode(const JsonObject &object)
{
    // An empty optional becomes false here, so a flag is granted only when its value reads as
    // true.
    const auto flag = [&object](std::string_view key) { return decodeLenientBool(object, key).value_or(false); };
    TranscriptEffectivePermissions permissions;
    permissions.view = flag("view");
    permissions.edit = flag("edit");
    // `delete` and `export` are C++ keywords, hence the different member names.
    permissions.remove = flag("delete");
    permissions.move = flag("move");
    permissions.translate = flag("translate");
    permissions.summarize = flag("summarize");
    permissions.chat = flag("chat");
    permissions.rate = flag("rate");
    permissions.exportTranscript = flag("export");
    permissions.report = flag("report");
    return permissions;
}

} // namespace quendel
