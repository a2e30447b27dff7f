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

// A value outside the range its calculation allows. Argument() is the name of
// the parameter as the function declares it, so that the window can mark the
// field that holds the value.
class RangeFailure : public CalcFailure {
public:
    RangeFailure(const char* argument, const std::string& message);
    const char* Argument() const noexcept { return argument_; }

private:
    const char* argument_;  // a literal: copying the failure must not throw
};

}  // namespace zarnikel
