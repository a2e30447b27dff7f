#include "calc/failures.h"

namespace zarnikel {

ConversionFailure::ConversionFailure(const std::string& text)
    : CalcFailure("'" + text + "' ist kein gültiger Gleitkommawert") {}

OverflowFailure::OverflowFailure() : CalcFailure("Gleitkommaüberlauf") {}

ZeroDivideFailure::ZeroDivideFailure() : CalcFailure("Gleitkommadivision durch Null") {}

InvalidOperationFailure::InvalidOperationFailure() : CalcFailure("Ungültige Gleitkommaoperation") {}

RangeFailure::RangeFailure(const char* argument, const std::string& message)
    : CalcFailure(message), argument_(argument) {}

}  // namespace zarnikel
