#pragma once

#include <stdexcept>
#include <string>

namespace zarnikel {

// Every failure of the arithmetic derives from this class; what() is the
// German message the user sees (UTF-8).
class CalcFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A field text that is no number.
class ConversionFailure : public CalcFailure {
public:
    explicit ConversionFailure(const std::string& text);
};

class OverflowFailure : public CalcFailure {
public:
    OverflowFailure();
};

class ZeroDivideFailure : public CalcFailure {
public:
    ZeroDivideFailure();
};

class InvalidOperationFailure : public CalcFailure {
public:
    InvalidOperationFailure();
};

}  // namespace zarnikel
