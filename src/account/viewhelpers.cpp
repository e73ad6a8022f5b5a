#include "account/viewhelpers.h"

#include "core/error.h"

namespace quendel {

QString failureDescription(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return errorText(error);
    } catch (...) {
        return QStringLiteral("Unknown error.");
    }
}

} // namespace quendel
