#pragma once

#include <stdexcept>

namespace zarnikel::csv {

// A value or row that cannot be taken; its text, where there is one, is the
// reason in German, as the preview shows it.
class Fehlerhaft : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace zarnikel::csv
