#pragma once

#include <QString>
#include <concepts>

namespace quendel {

/// A response record that a successful reply with an empty body yields without decoding
/// (`static T fromEmptySuccessBody()`); for any other record an empty body is a decoding error.
template <typename T>
concept AcceptsEmptySuccessBody = requires {
    { T::fromEmptySuccessBody() } -> std::same_as<T>;
};

/// A job record that the service may report as failed under any status on a "job/" path
/// (`bool isFailedJob(int httpStatus) const`); such a record is the request's result rather than
/// an error.
template <typename T>
concept ReportsFailedJob = requires(const T &record, int httpStatus) {
    { record.isFailedJob(httpStatus) } -> std::same_as<bool>;
};

} // namespace quendel
