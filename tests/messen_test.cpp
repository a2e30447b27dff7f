/*
 * Checks the cellar calculations: must weight on six scales, sulphite by pH, blending two wines,
 * and reading a number from an input field. Must weight is tested from several sides: shown
 * figures, published tables, a second evaluation of the cubic, round trips and exact arithmetic.
 * Refused input is collected in one table of calls with the parameter at fault and the full German
 * message. The field texts come last, each row being either a number or the reason for refusing
 * it.
 */
#include "calc/messen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <iomanip>
#include <string>
#include <vector>

#include "calc/failures.h"
#include "range_case.h"

namespace zarnikel {
namespace {

constexpr Separators kGerman = kGermanSeparators;
// The decimal sign comes first, the grouping sign second: 1,562.50 here is 1.562,50 in the German
// setting.
constexpr Separators kEnglish{U'.', U','};

// A must weight as the page shows it: FormatAmount, the density to three
// decimals; in the order Oechsle, Brix, KMW, Baumé, Dichte, Alkohol.
std::vector<std::string> Gezeigt(const TMostgewichte& m) {
    return {FormatAmount(m.Oechsle, kGerman),     FormatAmount(m.Brix, kGerman),
            FormatAmount(m.KMW, kGerman),         FormatAmount(m.Baume, kGerman),
            FormatDecimals(m.Dichte, 3, kGerman), FormatAmount(m.Alkohol, kGerman)};
}

// One reading on one scale; `gezeigt` lists the six results in the order in which Gezeigt returns
// them, so a mismatch is found by its position.
struct SkalaCase {
    const char* name;
    Skala skala;
    double wert;
    std::vector<std::string> gezeigt;
};

class Scales : public ::testing::TestWithParam<SkalaCase> {};

// Compares rounded text, that is, what a user reads. Differences too small to show are left to the
// tests on doubles below.
TEST_P(Scales, OneReadingOnEveryScale) {
    const auto& c = GetParam();
    const TMostgewichte m = MostgewichtAus(c.skala, c.wert, kGerman);
    EXPECT_EQ(Gezeigt(m), c.gezeigt);
}

// Traced for 80 °Oe: the density is 1 + 80/1000 = 1.080, Baumé is 145 - 145/1.08 = 10.741, shown
// as 10,74, and alcohol is 80/7.9 = 10.127, shown as 10,13. The 0.995 row gives (0.995 - 1) * 1000
// = -5 °Oe, and the signs stay negative on the other scales. The last two rows sit exactly on the
// ends of the range, which are still accepted.
INSTANTIATE_TEST_SUITE_P(
    Messen, Scales,
    ::testing::Values(
        // 80 °Oe is 19.33 °Brix, 25 °KMW 127.25 °Oe and 60 °Oe 12.46 °KMW; the
        // other figures worked out apart from the program, in 60-digit decimals.
        SkalaCase{"Oechsle80",
                  Skala::Oechsle,
                  80,
                  {"80,00", "19,33", "16,33", "10,74", "1,080", "10,13"}},
        SkalaCase{"KMW25", Skala::KMW, 25, {"127,25", "29,61", "25,00", "16,37", "1,127", "16,11"}},
        SkalaCase{
            "Oechsle60", Skala::Oechsle, 60, {"60,00", "14,74", "12,46", "8,21", "1,060", "7,59"}},
        SkalaCase{"Density1095",
                  Skala::Dichte,
                  1.095,
                  {"95,00", "22,68", "19,15", "12,58", "1,095", "12,03"}},
        SkalaCase{
            "Brix20", Skala::Brix, 20, {"82,97", "20,00", "16,89", "11,11", "1,083", "10,50"}},
        SkalaCase{"KMW16", Skala::KMW, 16, {"78,27", "18,94", "16,00", "10,53", "1,078", "9,91"}},
        SkalaCase{
            "Baume12", Skala::Baume, 12, {"90,23", "21,62", "18,26", "12,00", "1,090", "11,42"}},
        SkalaCase{"PotentialAlcohol12",
                  Skala::Alkohol,
                  12,
                  {"94,80", "22,63", "19,11", "12,56", "1,095", "12,00"}},
        SkalaCase{"DryWineBelowZero",
                  Skala::Dichte,
                  0.995,
                  {"-5,00", "-1,30", "-1,11", "-0,73", "0,995", "-0,63"}},
        SkalaCase{"LowestOechsle",
                  Skala::Oechsle,
                  -50,
                  {"-50,00", "-13,54", "-11,67", "-7,63", "0,950", "-6,33"}},
        SkalaCase{"HighestOechsle",
                  Skala::Oechsle,
                  400,
                  {"400,00", "78,66", "66,61", "41,43", "1,400", "50,63"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Scales, TheInputsOwnScaleComesBackUnchanged) {
    // Baumé and alcohol would not survive the round trip through Oechsle.
    const struct {
        Skala skala;
        double wert;
        // A pointer to member, so that one loop can pick the field belonging to each row's scale.
        double TMostgewichte::*feld;
    } faelle[] = {{Skala::Oechsle, 80.123456789, &TMostgewichte::Oechsle},
                  {Skala::Brix, 19.87654321, &TMostgewichte::Brix},
                  {Skala::KMW, 15.1, &TMostgewichte::KMW},
                  {Skala::Baume, 0.1, &TMostgewichte::Baume},
                  {Skala::Dichte, 1.0951, &TMostgewichte::Dichte},
                  {Skala::Alkohol, 1.5, &TMostgewichte::Alkohol}};
    // Exact equality is intended: the reading has to be handed through, not computed back from
    // Oechsle.
    for (const auto& f : faelle)
        EXPECT_EQ(MostgewichtAus(f.skala, f.wert, kGerman).*f.feld, f.wert) << f.wert;
    // These two lines show that the rows above can fail: converting 0.1 °Bé or 1.5 Vol% to Oechsle
    // and back gives a different double. If a changed sample value survived the trip, its row
    // would no longer prove that the input is handed through.
    EXPECT_NE(145 - 145 / (1 + (145 / (145 - 0.1) - 1) * 1000 / 1000), 0.1);
    EXPECT_NE(1.5 * 7.9 / 7.9, 1.5);
}

TEST(Scales, BrixAgreesWithPublishedTables) {
    // Apparent specific gravity 20/20 °C of sucrose solutions, five decimals
    // (USDA sucrose conversion table): their rounding alone is 0.0013 °Bx.
    const struct {
        double dichte, brix;
    } zuckertabelle[] = {
        {1.01490, 3.80}, {1.01569, 4.00}, {1.03017, 7.60}, {1.03098, 7.80}, {1.03139, 7.90}};
    // Near a density of 1 the cubic climbs by roughly 250 °Bx per unit, so half a unit in the
    // table's fifth decimal, 0.000005, is worth about 0.0013 °Bx. The tolerance of 0.005 leaves
    // room for that and little more.
    for (const auto& z : zuckertabelle)
        EXPECT_NEAR(MostgewichtAus(Skala::Dichte, z.dichte, kGerman).Brix, z.brix, 0.005)
            << z.dichte;
    // Refractometer charts: a Brix reading and its gravity to three decimals.
    const struct {
        double brix;
        const char* dichte;
    } karte[] = {{10, "1,040"},   {15, "1,061"}, {20, "1,083"},
                 {23.7, "1,100"}, {25, "1,106"}, {40, "1,179"}};
    // This goes the other way, from Brix to density, and so exercises the inverse of the cubic.
    // The charts give three decimals, hence the comparison of formatted text.
    for (const auto& k : karte)
        EXPECT_EQ(FormatDecimals(MostgewichtAus(Skala::Brix, k.brix, kGerman).Dichte, 3, kGerman),
                  k.dichte)
            << k.brix;
    // The cubic yields about 9.993 at 1.040.
    EXPECT_NEAR(MostgewichtAus(Skala::Dichte, 1.040, kGerman).Brix, 10.0, 0.05);
}

TEST(Scales, BrixIsTheTablesCubicInTheDensity) {
    // The cubic as the tables print it, in d, and in extended precision.
    const auto inD = [](long double d) {
        // At d = 1 this comes to 182.4601 - 775.6821 + 1262.7794 - 669.5622 = -0.0048: terms in
        // the hundreds nearly cancel, which costs digits and is why the reference is computed in
        // long double.
        return ((182.4601L * d - 775.6821L) * d + 1262.7794L) * d - 669.5622L;
    };
    for (int i = 0; i <= 900; ++i) {
        // Half degrees from -50 to 400, both included. They are exact in binary, so the program
        // and the reference start from the same reading.
        const double o = -50 + i * 0.5;
        // The L suffix keeps the division and the sum in long double; a density rounded to double
        // first would add an error of its own to the reference.
        EXPECT_NEAR(MostgewichtAus(Skala::Oechsle, o, kGerman).Brix, inD(1 + o / 1000.0L), 1e-12)
            << o;
    }
}

// Equal to a few units in the last place of a reading of 1 or more.
::testing::AssertionResult Gleich(double hin, double zurueck) {
    // The limit grows with the reading, about 3.6e-13 at 400, but the 1.0 stops it from shrinking
    // below about 8.9e-16. Without that floor, readings close to zero would be held to an accuracy
    // that the detour through larger numbers cannot keep. A NaN fails the comparison and so counts
    // as a difference.
    const double grenze = 4 * DBL_EPSILON * std::max({std::fabs(hin), std::fabs(zurueck), 1.0});
    if (std::fabs(hin - zurueck) <= grenze) return ::testing::AssertionSuccess();
    // Seventeen significant digits tell any two doubles apart; with fewer, both numbers could be
    // printed alike.
    return ::testing::AssertionFailure()
           << std::setprecision(17) << hin << " came back as " << zurueck;
}

TEST(Scales, RoundTripsAgreeToDoublePrecision) {
    const auto aus = [](Skala skala, double wert) { return MostgewichtAus(skala, wert, kGerman); };
    // The whole range in 4000 steps that are no binary fractions, its ends included.
    constexpr int kSchritte = 4000;
    // Multiplies before dividing, so that the last Oechsle step lands on the end itself: 450 *
    // 4000 / 4000 is exactly 450, and -50 + 450 is 400.
    const auto raster = [](double von, double bis, int i) {
        return von + (bis - von) * i / kSchritte;
    };
    int fehler = 0;
    // Counts each failure but reports only the first five, since one wrong constant could
    // otherwise print thousands of messages.
    const auto pruefe = [&fehler](::testing::AssertionResult r, const char* weg) {
        if (!r && ++fehler <= 5) ADD_FAILURE() << weg << ": " << r.message();
    };
    for (int i = 0; i <= kSchritte; ++i) {
        const double o = raster(kMinOechsle, kMaxOechsle, i);
        // Read from the inside out: the inner call turns Oechsle into Brix, the outer one takes
        // that Brix as input and returns its Oechsle.
        pruefe(Gleich(o, aus(Skala::Brix, aus(Skala::Oechsle, o).Brix).Oechsle), "Oe→Bx→Oe");
        pruefe(Gleich(o, aus(Skala::KMW, aus(Skala::Oechsle, o).KMW).Oechsle), "Oe→KMW→Oe");
        // 1 + -50/1000 is 0.95, which the density scale reads as a hair below -50 °Oe.
        const double d = 1 + o / 1000;
        // The refused density call at i = 0 would otherwise end the sweep with an exception.
        if (i > 0) pruefe(Gleich(d, aus(Skala::Brix, aus(Skala::Dichte, d).Brix).Dichte), "d→Bx→d");
        // The readings between the range's ends as typed on each scale.
        const double bx = raster(-13.53, 78.66, i);
        // The ends are the outermost readings with two decimals that are accepted: 78.67 would
        // already be 400.05 °Oe, and -13.54 would be -50.01 °Oe.
        pruefe(Gleich(bx, aus(Skala::Oechsle, aus(Skala::Brix, bx).Oechsle).Brix), "Bx→Oe→Bx");
        // 400 °Oe is shown as 66,61 °KMW, yet 66.61 typed in means 400.02 °Oe and is refused, so
        // the grid has to stop at 66.6.
        const double kmw = raster(-11.67, 66.6, i);
        pruefe(Gleich(kmw, aus(Skala::Oechsle, aus(Skala::KMW, kmw).Oechsle).KMW), "KMW→Oe→KMW");
    }
    // Fails the test with the full count, including the failures that were not printed.
    EXPECT_EQ(fehler, 0);
}

TEST(Scales, TypedReadingsAtTheRangeEnds) {
    // Worked out apart from the program; the next reading beyond each is refused below.
    const struct {
        Skala skala;
        double wert, oechsle;
    } enden[] = {{Skala::Brix, 78.66, 399.9844},
                 {Skala::Brix, -13.53, -49.9712},
                 {Skala::KMW, 66.6, 399.9463},
                 {Skala::KMW, -11.67, -49.9856}};
    // The expected values carry four decimals, hence the tolerance of 1e-4. It is fine enough to
    // show that a reading such as 78.66 °Bx stays inside the limit by only 0.0156 °Oe.
    for (const auto& e : enden)
        EXPECT_NEAR(MostgewichtAus(e.skala, e.wert, kGerman).Oechsle, e.oechsle, 1e-4) << e.wert;
}

// Repeats the formulas with the same operations in the same order and demands identical doubles.
// Rearranging a formula in the program, even into a mathematically equal one, can change the last
// bit and fail here.
TEST(Scales, PlainDoublesInTheOrderWritten) {
    const double d = 1.0873;
    const TMostgewichte m = MostgewichtAus(Skala::Dichte, d, kGerman);
    const double o = (d - 1) * 1000;
    EXPECT_EQ(m.Oechsle, o);
    // Goes through 1 + o / 1000 instead of using d directly, because the two may differ in the
    // last bit.
    EXPECT_EQ(m.Baume, 145 - 145 / (1 + o / 1000));
    EXPECT_EQ(m.Alkohol, o / 7.9);
    // 145 / 135.5 is 1.07011, which makes 9.5 °Bé about 70.11 °Oe.
    EXPECT_EQ(MostgewichtAus(Skala::Baume, 9.5, kGerman).Oechsle, (145 / (145 - 9.5) - 1) * 1000);
    EXPECT_EQ(MostgewichtAus(Skala::Alkohol, 11.1, kGerman).Oechsle, 11.1 * 7.9);
}

// Messages name the Oechsle value only where a conversion exists: 0.9 g/ml gives -100 °Oe and 200
// °Bé gives (145/-55 - 1) * 1000 = -3636.36, whereas 145 °Bé would divide by zero. The NaN rows
// matter because NaN compares false with both limits, so a plain check for too small or too large
// lets it pass. At pH 4.5, 3 mg/l molecular SO2 needs 3 * (1 + 10^2.69) = 1472.34 mg/l. Blending
// to 5.001 needs 50 * 3.999 / 0.001 = 199950 l.
INSTANTIATE_TEST_SUITE_P(
    Messen, OutOfRange,
    ::testing::Values(
        RangeCase{"OechsleOver400", [] { MostgewichtAus(Skala::Oechsle, 400.5, kGerman); }, "wert",
                  "Oechsle 400,5 °Oe liegt außerhalb von -50 bis 400 °Oe"},
        RangeCase{"BrixNamesItsOechsle", [] { MostgewichtAus(Skala::Brix, 90, kGerman); }, "wert",
                  "Brix 90 °Bx entspricht 469,15 °Oe und liegt außerhalb von -50 bis 400 °Oe"},
        RangeCase{"BrixJustOverTheTop", [] { MostgewichtAus(Skala::Brix, 78.67, kGerman); }, "wert",
                  "Brix 78,67 °Bx entspricht 400,05 °Oe und liegt außerhalb von -50 bis 400 °Oe"},
        RangeCase{"BrixJustBelowTheBottom", [] { MostgewichtAus(Skala::Brix, -13.54, kGerman); },
                  "wert",
                  "Brix -13,54 °Bx entspricht -50,01 °Oe und liegt außerhalb von -50 bis 400 °Oe"},
        RangeCase{"KMWJustOverTheTop", [] { MostgewichtAus(Skala::KMW, 66.61, kGerman); }, "wert",
                  "KMW 66,61 °KMW entspricht 400,02 °Oe und liegt außerhalb von -50 bis 400 °Oe"},
        RangeCase{"KMWJustBelowTheBottom", [] { MostgewichtAus(Skala::KMW, -11.68, kGerman); },
                  "wert",
                  "KMW -11,68 °KMW entspricht -50,03 °Oe und liegt außerhalb von -50 bis 400 °Oe"},
        // Babo's parabola turns back below -103.18 °KMW: -200 would come out as -28 °Oe.
        RangeCase{"KMWPastTheVertexOfItsParabola",
                  [] { MostgewichtAus(Skala::KMW, -200, kGerman); }, "wert",
                  "KMW -200 °KMW liegt außerhalb von -50 bis 400 °Oe"},
        RangeCase{"DensityBelowTheRange", [] { MostgewichtAus(Skala::Dichte, 0.9, kGerman); },
                  "wert",
                  "Dichte 0,9 g/ml entspricht -100,00 °Oe und liegt außerhalb von -50 bis 400 °Oe"},
        RangeCase{"BaumeAt145DividesByZero", [] { MostgewichtAus(Skala::Baume, 145, kGerman); },
                  "wert", "Baumé 145 °Bé liegt außerhalb von -50 bis 400 °Oe"},
        RangeCase{"BaumeBeyond145", [] { MostgewichtAus(Skala::Baume, 200, kGerman); }, "wert",
                  "Baumé 200 °Bé entspricht -3.636,36 °Oe und liegt außerhalb von -50 bis 400 °Oe"},
        // The cubic rises without end: every finite reading has its Oechsle value.
        RangeCase{
            "HugeBrixIsNoOverflow", [] { MostgewichtAus(Skala::Brix, 1e308, kGerman); }, "wert",
            "Brix 1E308 °Bx entspricht 8,1835932E104 °Oe und liegt außerhalb von -50 bis 400 °Oe"},
        RangeCase{"HugeNegativeBrix", [] { MostgewichtAus(Skala::Brix, -1e308, kGerman); }, "wert",
                  "Brix -1E308 °Bx entspricht -8,1835932E104 °Oe und liegt außerhalb von -50 bis "
                  "400 °Oe"},
        RangeCase{"BrixNotANumber", [] { MostgewichtAus(Skala::Brix, NAN, kGerman); }, "wert",
                  "Brix NAN °Bx liegt außerhalb von -50 bis 400 °Oe"},
        RangeCase{"AlcoholNotANumber", [] { MostgewichtAus(Skala::Alkohol, NAN, kGerman); }, "wert",
                  "möglicher Alkohol NAN Vol% liegt außerhalb von -50 bis 400 °Oe"},
        RangeCase{"NoWine", [] { SchwefelNachPh(0, 3.4, 0.8, 10, kGerman); }, "liter",
                  "Weinmenge 0 l muss größer als 0 l sein"},
        RangeCase{"TooMuchWine", [] { SchwefelNachPh(100001, 3.4, 0.8, 10, kGerman); }, "liter",
                  "Weinmenge 100001 l darf höchstens 100000 l sein"},
        RangeCase{"PhBelow25", [] { SchwefelNachPh(20, 2.49, 0.8, 10, kGerman); }, "ph",
                  "pH-Wert 2,49 liegt außerhalb von 2,5 bis 4,5"},
        RangeCase{"PhOver45", [] { SchwefelNachPh(20, 4.6, 0.8, 10, kGerman); }, "ph",
                  "pH-Wert 4,6 liegt außerhalb von 2,5 bis 4,5"},
        RangeCase{"NoMolecularSo2", [] { SchwefelNachPh(20, 3.4, 0, 10, kGerman); }, "molekular",
                  "molekulares SO2 0 mg/l muss größer als 0 mg/l sein"},
        RangeCase{"MolecularOver3", [] { SchwefelNachPh(20, 3.4, 3.1, 10, kGerman); }, "molekular",
                  "molekulares SO2 3,1 mg/l darf höchstens 3 mg/l sein"},
        RangeCase{"NegativeFreeSo2", [] { SchwefelNachPh(20, 3.4, 0.8, -1, kGerman); },
                  "freiGemessen", "freies SO2 gemessen -1 mg/l muss mindestens 0 mg/l sein"},
        RangeCase{"FreeSo2Over400", [] { SchwefelNachPh(20, 3.4, 0.8, 401, kGerman); },
                  "freiGemessen", "freies SO2 gemessen 401 mg/l darf höchstens 400 mg/l sein"},
        RangeCase{"MoreThanAnyWineMayTake", [] { SchwefelNachPh(20, 4.5, 3, 0, kGerman); }, "ph",
                  "Bei pH-Wert 4,5 wären 1.472,34 mg/l SO2 zuzugeben, mehr als 400 mg/l"},
        RangeCase{"InTheGivenSeparators", [] { SchwefelNachPh(20, 4.55, 0.8, 10, kEnglish); }, "ph",
                  "pH-Wert 4.55 liegt außerhalb von 2.5 bis 4.5"},
        RangeCase{"NoWineA", [] { Verschnitt(0, 9, 5, 7, kGerman); }, "mengeA",
                  "Wein A 0 l muss größer als 0 l sein"},
        RangeCase{"ValueABelowTheRange", [] { Verschnitt(50, -101, 5, 7, kGerman); }, "wertA",
                  "Wert A -101 liegt außerhalb von -100 bis 1000"},
        RangeCase{"ValueBOverTheRange", [] { Verschnitt(50, 9, 1001, 7, kGerman); }, "wertB",
                  "Wert B 1001 liegt außerhalb von -100 bis 1000"},
        RangeCase{"TargetOverTheRange", [] { Verschnitt(50, 9, 5, 1000.5, kGerman); }, "ziel",
                  "Zielwert 1000,5 liegt außerhalb von -100 bis 1000"},
        RangeCase{"TargetBeyondA", [] { Verschnitt(50, 9, 5, 10, kGerman); }, "ziel",
                  "Zielwert 10 liegt nicht zwischen Wert A 9 und Wert B 5"},
        RangeCase{"TargetBeyondB", [] { Verschnitt(50, 9, 5, 4, kGerman); }, "ziel",
                  "Zielwert 4 liegt nicht zwischen Wert A 9 und Wert B 5"},
        RangeCase{"TargetIsB", [] { Verschnitt(50, 9, 5, 5, kGerman); }, "ziel",
                  "Zielwert 5 darf nicht gleich Wert B sein"},
        RangeCase{"EqualWinesOtherTarget", [] { Verschnitt(50, 9, 9, 8, kGerman); }, "ziel",
                  "Zielwert 8 liegt nicht zwischen Wert A 9 und Wert B 9"},
        RangeCase{"TargetCloseToBNeedsAnOcean", [] { Verschnitt(50, 9, 5, 5.001, kGerman); },
                  "ziel", "Für den Zielwert 5,001 wären mehr als 100000 l Wein nötig"}),
    [](const auto& info) { return std::string(info.param.name); });

// Traced for the first case: 0.8 * (1 + 10^(3.4 - 1.81)) = 31.92 mg/l free SO2 is needed, 10 are
// there, so 21.92 are missing. In 20 l that is 0.438 g of SO2, supplied by 0.76 g of the salt.
TEST(SulphiteByPh, WorkedExamples) {
    const auto gezeigt = [](const TSchwefelNachPh& s) {
        return std::vector<std::string>{FormatAmount(s.FreiNoetig, kGerman),
                                        FormatAmount(s.Zugabe, kGerman),
                                        FormatAmount(s.Kaliumpyrosulfit, kGerman)};
    };
    EXPECT_EQ(gezeigt(SchwefelNachPh(20, 3.4, 0.8, 10, kGerman)),
              (std::vector<std::string>{"31,92", "21,92", "0,76"}));
    // More free SO2 was measured than the 13.19 mg/l needed, so the addition is zero, not
    // negative.
    EXPECT_EQ(gezeigt(SchwefelNachPh(20, 3.0, 0.8, 20, kGerman)),
              (std::vector<std::string>{"13,19", "0,00", "0,00"}));
    EXPECT_EQ(gezeigt(SchwefelNachPh(100000, 3.4, 3, 0, kGerman)),
              (std::vector<std::string>{"119,71", "119,71", "20.783,60"}));
    // Up to the most the fermentation page lets one add.
    EXPECT_EQ(gezeigt(SchwefelNachPh(100000, 4.5, 0.8, 0, kGerman)),
              (std::vector<std::string>{"392,62", "392,62", "68.163,72"}));
    // The measured value is the highest one accepted; it still yields a zero addition.
    EXPECT_EQ(gezeigt(SchwefelNachPh(20, 2.5, 0.5, 400, kGerman)),
              (std::vector<std::string>{"2,95", "0,00", "0,00"}));
    const TSchwefelNachPh s = SchwefelNachPh(20, 3.4, 0.8, 10, kGerman);
    EXPECT_EQ(s.FreiNoetig, 0.8 * (1 + std::pow(10.0, 3.4 - 1.81)));
    // Takes the addition as returned, not the rounded 21,92 shown, and ties the amount of salt to
    // the separate function for it.
    EXPECT_EQ(s.Kaliumpyrosulfit, Kaliumpyrosulfit(20, s.Zugabe, kGerman));
}

// The amount of B is A * (value A - target) / (target - value B): 30 l at 14 blended with 10 to
// reach 12.5 take 30 * 1.5 / 2.5 = 18 l.
TEST(Blending, WorkedExamplesAndEnds) {
    const auto gezeigt = [](const TVerschnitt& v) {
        return std::vector<std::string>{FormatAmount(v.MengeB, kGerman),
                                        FormatAmount(v.Gesamtmenge, kGerman)};
    };
    using T = std::vector<std::string>;
    EXPECT_EQ(gezeigt(Verschnitt(50, 9, 5, 7, kGerman)), (T{"50,00", "100,00"}));
    EXPECT_EQ(gezeigt(Verschnitt(30, 14, 10, 12.5, kGerman)), (T{"18,00", "48,00"}));
    // With the stronger wine as B both differences turn negative and the quotient stays positive:
    // 30 * -2.5 / -1.5 = 50.
    EXPECT_EQ(gezeigt(Verschnitt(30, 10, 14, 12.5, kGerman)), (T{"50,00", "80,00"}));
    EXPECT_EQ(gezeigt(Verschnitt(50, 9, 5, 9, kGerman)), (T{"0,00", "50,00"}));
    // Both differences are zero here, so the formula alone would be 0/0. This is the one case
    // where a target equal to B's value is accepted, since A already meets it.
    EXPECT_EQ(gezeigt(Verschnitt(50, 9, 9, 9, kGerman)), (T{"0,00", "50,00"}));
    // The widest spread of values allowed: 50 * -1 / -1099 = 0.0455 l, which is shown as 0,05.
    EXPECT_EQ(gezeigt(Verschnitt(50, -100, 1000, -99, kGerman)), (T{"0,05", "50,05"}));
    // The total comes to exactly 100000 l and is still accepted; only more than that is refused.
    EXPECT_EQ(gezeigt(Verschnitt(50000, 10, 0, 5, kGerman)), (T{"50.000,00", "100.000,00"}));
}

struct FeldCase {
    const char* name;
    const char* text;
    Separators separators;
    const char* grund;  // empty: a number
    // Not looked at when `grund` is set, so the refused rows simply carry 0.
    double wert;
};

class FieldText : public ::testing::TestWithParam<FeldCase> {};

TEST_P(FieldText, ANumberOrAReasonInPlainGerman) {
    const auto& c = GetParam();
    if (*c.grund == '\0') {
        // Exact comparison: the parsed text has to be the same double as the literal in the table,
        // also for -12345.67, which has no exact binary form.
        EXPECT_EQ(FeldWert(c.text, c.separators), c.wert);
        return;
    }
    try {
        FeldWert(c.text, c.separators);
        // Reached only when no exception came. An exception of another type is not caught below
        // and fails the test as well.
        FAIL() << "accepted";
    } catch (const EingabeFailure& failure) {
        EXPECT_STREQ(failure.what(), c.grund);
    }
}

// In the German setting a point is accepted only as a grouping sign that leaves no doubt: 1.562,50
// and 1.000.000 are numbers, 1.56,50 is not. A lone 1.000 could mean a thousand or one, so it is
// refused with both spellings offered, while 2.5 gets the hint to write 2,5. The literal with
// no-break spaces is split before 17,5 because a hex escape takes in each hex digit that follows
// it, and \xA017 would be read as one escape.
INSTANTIATE_TEST_SUITE_P(
    Felder, FieldText,
    ::testing::Values(
        FeldCase{"Comma", "2,5", kGerman, "", 2.5}, FeldCase{"Spaces", " 20 ", kGerman, "", 20},
        FeldCase{"Negative", "-5", kGerman, "", -5},
        FeldCase{"Empty", "", kGerman, "Bitte eine Zahl eingeben.", 0},
        FeldCase{"OnlySpaces", "   ", kGerman, "Bitte eine Zahl eingeben.", 0},
        FeldCase{"Letters", "abc", kGerman, "„abc“ ist keine Zahl.", 0},
        FeldCase{"PointInAGermanSetting", "2.5", kGerman, "Bitte mit Komma schreiben: 2,5", 0},
        FeldCase{"PointBeforeTheDigits", "-.5", kGerman, "Bitte mit Komma schreiben: -,5", 0},
        FeldCase{"PointBeforeThreeDigitsMayBeAThousand", "1.000", kGerman,
                 "Bitte ohne Punkt schreiben: 1000 oder 1,000", 0},
        FeldCase{"TwoPoints", "1.2.5", kGerman, "„1.2.5“ ist keine Zahl.", 0},
        FeldCase{"PointAndComma", "1.2,5", kGerman, "„1.2,5“ ist keine Zahl.", 0},
        FeldCase{"PointWithLetters", "a.5", kGerman, "„a.5“ ist keine Zahl.", 0},
        FeldCase{"PointInAnEnglishSetting", "2.5", kEnglish, "", 2.5},
        FeldCase{"CommaInAnEnglishSetting", "2,5", kEnglish, "„2,5“ ist keine Zahl.", 0},
        FeldCase{"BeyondTheDoubleRange", "1e400", kGerman, "„1e400“ ist zu groß.", 0},
        // What the program shows and a user pastes back.
        FeldCase{"AmountAsShown", "1.562,50", kGerman, "", 1562.5},
        FeldCase{"NegativeAmountAsShown", "-12.345,67", kGerman, "", -12345.67},
        FeldCase{"MillionsWithoutDecimals", "1.000.000", kGerman, "", 1e6},
        FeldCase{"EnglishAmountAsShown", "1,562.50", kEnglish, "", 1562.5},
        FeldCase{"PastedWithTabsAndBreaks", "\t 1.562,50\r\n", kGerman, "", 1562.5},
        FeldCase{"PastedWithNoBreakSpaces",
                 "\xC2\xA0"
                 "17,5\xC2\xA0",
                 kGerman, "", 17.5},
        FeldCase{"GroupOfTwo", "1.56,50", kGerman, "„1.56,50“ ist keine Zahl.", 0},
        FeldCase{"GroupOfFour", "1.5625,0", kGerman, "„1.5625,0“ ist keine Zahl.", 0},
        FeldCase{"EmptyDecimals", "1.562,", kGerman, "„1.562,“ ist keine Zahl.", 0},
        FeldCase{"OnlyBlanksAndBreaks", " \t\n", kGerman, "Bitte eine Zahl eingeben.", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarnikel
