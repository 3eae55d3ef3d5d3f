// Whether what a thrower throws is caught by a clause for Catch: the tests
// of each area's exceptions check the tree a catch clause relies on with it.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "base/system/Exception.h"

namespace os::testing {

template <class Catch>
bool caughtAs(const std::function<void()>& thrower) {
    try {
        try {
            thrower();
        } catch (const Catch&) {
            return true;
        }
    } catch (const Exception&) {
        return false;
    }
    ADD_FAILURE() << "nothing thrown";
    return false;
}

}  // namespace os::testing
