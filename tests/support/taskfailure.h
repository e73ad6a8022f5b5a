#pragma once

#include "testsupport.h"

#include <QCoro/QCoroTask>
#include <exception>
#include <optional>

namespace quendel::test {

/// The error a task ends with, or null when it succeeds.
template <typename T>
std::exception_ptr failureOf(QCoro::Task<T> &&task)
{
    try {
        await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

/// `failure` as an `E`, when it is one.
template <typename E>
std::optional<E> errorAs(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const E &error) {
        return error;
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace quendel::test
