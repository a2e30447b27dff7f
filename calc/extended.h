#pragma once

#include <limits>

// The results must be those of the x87 80-bit format to the last bit, so a
// platform whose long double is anything else cannot build this program.
static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "Zarnikel needs long double to be the x87 extended format "
              "(64-bit significand, 15-bit exponent), as on x86 and x86-64 "
              "Linux with GCC or Clang; this target does not provide it.");
