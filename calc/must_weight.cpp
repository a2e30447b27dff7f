#include "calc/must_weight.h"

#include <cmath>
#include <string>

#include "calc/failures.h"
#include "calc/number_text.h"

namespace zarnikel {
namespace {

// The nearest extended values to these decimals, not the nearest doubles.
constexpr long double kOechslePerBrix = 4.5522L;
constexpr long double kBrixOffset = 5.0908L;
constexpr long double kOechslePerKMW = 4.86L;
constexpr long double kBrixPerKMWDivisor = 4.25L;
constexpr long double kSugarFactor = 0.085L;

}  // namespace

double Oe2Brix(double oechsle) { return RoundToDouble((oechsle + kBrixOffset) / kOechslePerBrix); }

double Brix2Oe(double brix) { return RoundToDouble(kOechslePerBrix * brix - kBrixOffset); }

double KMW2Oe(double kmw) { return RoundToDouble(kOechslePerKMW * kmw); }

double Oe2KMW(double oechsle) { return RoundToDouble(oechsle / kOechslePerKMW); }

double KMW2Brix(double kmw) { return RoundToDouble(kOechslePerKMW * kmw / kBrixPerKMWDivisor); }

double Brix2KMW(double brix) { return RoundToDouble(kBrixPerKMWDivisor * brix / kOechslePerKMW); }

double Oe2gl(double oechsle) {
    const double brix = Oe2Brix(oechsle);
    const double t1 = RoundToDouble(kSugarFactor * brix);
    const double t2 = RoundToDouble(t1 + 10.0L);
    const double t3 = RoundToDouble(static_cast<long double>(t2) * t2);
    // The difference stays extended; only the product is rounded.
    const double t4 = RoundToDouble((static_cast<long double>(t3) - 100.0L) * 100.0L);
    return RoundToDouble(t4 / 17.0L);
}

double Gl2Oe(double gl) {
    // Oe2gl's steps backwards: t4 = 17 gl, t3 = t4 / 100 + 100, t2 = √t3,
    // t1 = t2 - 10, Brix = t1 / 0.085.
    const long double t3 = static_cast<long double>(gl) * 17.0L / 100.0L + 100.0L;
    if (!(t3 >= 0)) throw InvalidOperationFailure();
    const long double brix = (sqrtl(t3) - 10.0L) / kSugarFactor;
    return RoundToDouble(kOechslePerBrix * brix - kBrixOffset);
}

void BrixKMWOe(TZuckerSeite& seite, std::string_view selector) {
    BrixKMWOe(seite, selector, CurrentSeparators());
}

void BrixKMWOe(TZuckerSeite& seite, std::string_view selector, Separators separators) {
    // The target is written only once its text exists, so a failure leaves
    // both fields as they were.
    if (selector == "Oe") {
        const double oechsle = ParseDouble(seite.Text("MostgewichtEdit"), separators);
        const std::string brix = FormatNumber(Oe2Brix(oechsle), separators);
        seite.SetText("BrixEdit", brix);
    } else if (selector == "Brix") {
        const double brix = ParseDouble(seite.Text("BrixEdit"), separators);
        const std::string oechsle = FormatNumber(Brix2Oe(brix), separators);
        seite.SetText("MostgewichtEdit", oechsle);
    }
}

}  // namespace zarnikel
