#pragma once

#include "framework/util/exception.h"

#include <string>

/// The message of the stdext::exception that `action` throws, or "(nothing thrown)".
template <typename Action> std::string failure(Action&& action)
{
    try {
        action();
    } catch (const stdext::exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}
