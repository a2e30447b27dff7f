#pragma once

#include <string_view>

#include "calc/number_text.h"
#include "calc/zucker_seite.h"

namespace zarnikel {

// Conversions between the must-weight scales; evaluated in extended precision,
// rounded to double on return, OverflowFailure beyond the double range.
double Oe2Brix(double oechsle);
double Brix2Oe(double brix);
double KMW2Oe(double kmw);
double Oe2KMW(double oechsle);
double KMW2Brix(double kmw);
double Brix2KMW(double brix);

// Sugar in grams per litre of a must of the given degrees Oechsle.
double Oe2gl(double oechsle);

// The must weight whose sugar Oe2gl gives as `gl`: its inverse, in extended
// precision, so that Gl2Oe(Oe2gl(x)) is x to within the noise of Oe2gl's own
// roundings. Below the least sugar the formula knows (about -588 g/l) there
// is no must weight: InvalidOperationFailure.
double Gl2Oe(double gl);

// "Oe" fills BrixEdit from MostgewichtEdit, "Brix" the reverse, anything else
// does nothing. Failures pass to the caller with both fields unchanged.
void BrixKMWOe(TZuckerSeite& seite, std::string_view selector);
void BrixKMWOe(TZuckerSeite& seite, std::string_view selector, Separators);

}  // namespace zarnikel
