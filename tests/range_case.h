#pragma once

// A calculation that must refuse a value: the argument it names and its
// German message. Each test binary that includes this instantiates
// OutOfRange with its own cases.
#include <gtest/gtest.h>

#include <functional>

#include "calc/failures.h"

namespace zarnikel {

struct RangeCase {
    const char* name;
    std::function<void()> rechnen;
    const char* argument;
    const char* message;
};

class OutOfRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(OutOfRange, NamesTheArgumentAndTheValue) {
    const auto& c = GetParam();
    try {
        c.rechnen();
        FAIL() << "accepted";
    } catch (const RangeFailure& failure) {
        EXPECT_STREQ(failure.Argument(), c.argument);
        EXPECT_STREQ(failure.what(), c.message);
    }
}

}  // namespace zarnikel
