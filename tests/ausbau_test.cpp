/*
 * Checks the calculations for alcohol, temperature correction, dilution, sulphite and sorbate by
 * what a user sees of them: the formatted figures, and the messages for arguments out of range.
 * Three tables drive it. Results runs a calculation and compares its figures as text, OutOfRange
 * expects a call to fail with a named argument and a message, and BackIntoAField turns a result
 * into field text and reads it back. A test of its own takes the ends of the ranges, which must
 * still be accepted.
 */
#include "calc/ausbau.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "calc/failures.h"
#include "range_case.h"

namespace zarnikel {
namespace {

constexpr Separators kGerman = kGermanSeparators;
// Decimal separator first, then the grouping one. The swapped pair shows that messages and field
// texts follow the separators passed in.
constexpr Separators kEnglish{U'.', U','};

struct ResultCase {
    // Becomes part of the gtest name, so it must be unique in its table and keep to letters and
    // digits.
    const char* name;
    // The table holds the call and not its result, so the calculation runs inside the test body
    // and a throw counts against its own case.
    std::function<std::vector<double>()> rechnen;
    std::vector<std::string> shown;  // as FormatAmount shows them
};

class Results : public ::testing::TestWithParam<ResultCase> {};

TEST_P(Results, AsTheWinemakerReadsThem) {
    std::vector<std::string> shown;
    // Comparing text checks rounding and separators too, and spares a tolerance for doubles.
    for (const double result : GetParam().rechnen()) shown.push_back(FormatAmount(result, kGerman));
    EXPECT_EQ(shown, GetParam().shown);
}

// Present alcohol first, then the possible one, which depends on the first reading alone.
std::vector<double> Alkohol(double vorher, double jetzt) {
    return {AlkoholJetzt(vorher, jetzt, kGerman), MoeglicherAlkohol(vorher, kGerman)};
}
// A single figure, in a vector only to fit the common table.
std::vector<double> Temperatur(double oe, double grad, double eichGrad) {
    return {TemperaturKorrektur(oe, grad, eichGrad, kGerman)};
}
// Water, total and must weight, in the order of the expected figures.
std::vector<double> Verduennung(double liter, double saeure, double ziel, double oe) {
    const TVerduennung v = Verduennen(liter, saeure, ziel, oe, kGerman);
    return {v.Wasser, v.Gesamtmenge, v.Mostgewicht};
}
// Sulphite first, then sorbate. The two share the volume but not the dose.
std::vector<double> Schwefeln(double liter, double so2, double sorbat) {
    return {Kaliumpyrosulfit(liter, so2, kGerman), Kaliumsorbat(liter, sorbat, kGerman)};
}

// Alcohol fits the drop in °Oe divided by 7,9: (95 - 5) / 7,9 = 11,39. A dry wine at -3 thus shows
// more than the possible alcohol, 83 / 7,9 against 80 / 7,9. The temperature correction is not
// symmetric: ten degrees warmer adds 2,68, ten colder takes off 1,58. Dilution keeps the acid: 5 *
// 30 / 8 = 18,75 l in total, 13,75 l of it water, at 60 * 5 / 18,75 = 16 °Oe. Juice at or below
// the wanted acid gets no water. Sulphite: 20 * 50 mg is 1 g, and 1 / 0,576 = 1,74.
INSTANTIATE_TEST_SUITE_P(
    Calculations, Results,
    ::testing::Values(
        ResultCase{"AlcoholDuringFermentation", [] { return Alkohol(95, 5); }, {"11,39", "12,03"}},
        ResultCase{"DryWineReadsBelowZero", [] { return Alkohol(80, -3); }, {"10,51", "10,13"}},
        ResultCase{"NothingFermentedYet", [] { return Alkohol(90, 90); }, {"0,00", "11,39"}},
        ResultCase{"WaterHasNoAlcohol", [] { return Alkohol(0, 0); }, {"0,00", "0,00"}},
        ResultCase{"WarmMustReadsLight", [] { return Temperatur(80, 30, 20); }, {"82,68"}},
        ResultCase{"ColdMustReadsHeavy", [] { return Temperatur(80, 10, 20); }, {"78,42"}},
        ResultCase{"OtherCalibration", [] { return Temperatur(95, 25, 15); }, {"97,17"}},
        ResultCase{"AtTheCalibrationTemperature", [] { return Temperatur(80, 20, 20); }, {"80,00"}},
        ResultCase{"NegativeReading", [] { return Temperatur(-10, 30, 20); }, {"-7,54"}},
        ResultCase{"LowestAndHighestTemperature", [] { return Temperatur(80, 0, 40); }, {"71,70"}},
        ResultCase{"HighestAndLowestTemperature", [] { return Temperatur(80, 40, 0); }, {"88,37"}},
        ResultCase{
            "SourJuice", [] { return Verduennung(5, 30, 8, 60); }, {"13,75", "18,75", "16,00"}},
        ResultCase{"SlightlySourJuice",
                   [] { return Verduennung(10, 12, 7, 55); },
                   {"7,14", "17,14", "32,08"}},
        ResultCase{"JuiceLessSourThanWanted",
                   [] { return Verduennung(10, 6, 7, 55); },
                   {"0,00", "10,00", "55,00"}},
        ResultCase{"JuiceExactlyAsSourAsWanted",
                   [] { return Verduennung(10, 7, 7, 55); },
                   {"0,00", "10,00", "55,00"}},
        ResultCase{
            "JuiceWithoutAcid", [] { return Verduennung(10, 0, 7, 0); }, {"0,00", "10,00", "0,00"}},
        ResultCase{"TwentyLitres", [] { return Schwefeln(20, 50, 200); }, {"1,74", "4,00"}},
        ResultCase{"FiftyFourLitres", [] { return Schwefeln(54, 30, 150); }, {"2,81", "8,10"}},
        ResultCase{"NoWine", [] { return Schwefeln(0, 50, 200); }, {"0,00", "0,00"}},
        ResultCase{"NoDose", [] { return Schwefeln(20, 0, 0); }, {"0,00", "0,00"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case gives the call, the argument at fault and the message. With four bad arguments the
// first is named. A wanted acid of 0 must fail even for juice without acid, which would otherwise
// pass as needing no water. NaN compares false with both limits and must be refused all the same.
// 100 * 30 / 0,01 would be 300000 l, over the 100000 l allowed for the mix. With 5e-324 the
// division goes beyond any double, yet the same range message is expected.
INSTANTIATE_TEST_SUITE_P(
    Calculations, OutOfRange,
    ::testing::Values(
        RangeCase{"MustBeforeFermentationBelowZero", [] { AlkoholJetzt(-1, -5, kGerman); },
                  "oeVorher",
                  "Mostgewicht vor der Gärung -1 °Oe liegt außerhalb von 0 bis 400 °Oe"},
        RangeCase{"PossibleAlcoholOfANegativeMust", [] { MoeglicherAlkohol(-0.5, kGerman); },
                  "oeVorher",
                  "Mostgewicht vor der Gärung -0,5 °Oe liegt außerhalb von 0 bis 400 °Oe"},
        RangeCase{"MustBeforeFermentationOver400", [] { MoeglicherAlkohol(400.5, kGerman); },
                  "oeVorher",
                  "Mostgewicht vor der Gärung 400,5 °Oe liegt außerhalb von 0 bis 400 °Oe"},
        RangeCase{"ReadingNowBelowMinus50", [] { AlkoholJetzt(90, -50.5, kGerman); }, "oeJetzt",
                  "Mostgewicht jetzt -50,5 °Oe liegt außerhalb von -50 bis 400 °Oe"},
        RangeCase{"HeavierThanBeforeFermentation", [] { AlkoholJetzt(90, 95, kGerman); }, "oeJetzt",
                  "Mostgewicht jetzt 95 °Oe liegt über dem Mostgewicht vor der Gärung 90 °Oe"},
        RangeCase{"ReadingBelowMinus50", [] { TemperaturKorrektur(-51, 20, 20, kGerman); }, "oe",
                  "gemessenes Mostgewicht -51 °Oe liegt außerhalb von -50 bis 400 °Oe"},
        RangeCase{"ReadingNotANumber", [] { TemperaturKorrektur(NAN, 20, 20, kGerman); }, "oe",
                  "gemessenes Mostgewicht NAN °Oe liegt außerhalb von -50 bis 400 °Oe"},
        RangeCase{"MustJustBelowFreezing", [] { TemperaturKorrektur(80, -0.5, 20, kGerman); },
                  "grad", "Mosttemperatur -0,5 °C liegt außerhalb von 0 bis 40 °C"},
        RangeCase{"MustJustOverForty", [] { TemperaturKorrektur(80, 40.1, 20, kGerman); }, "grad",
                  "Mosttemperatur 40,1 °C liegt außerhalb von 0 bis 40 °C"},
        RangeCase{"CalibrationTooHot", [] { TemperaturKorrektur(80, 20, 45, kGerman); }, "eichGrad",
                  "Eichtemperatur 45 °C liegt außerhalb von 0 bis 40 °C"},
        RangeCase{"CalibrationBelowZero", [] { TemperaturKorrektur(80, 20, -1, kGerman); },
                  "eichGrad", "Eichtemperatur -1 °C liegt außerhalb von 0 bis 40 °C"},
        RangeCase{"MessageInTheGivenSeparators",
                  [] { TemperaturKorrektur(80, 40.5, 20, kEnglish); }, "grad",
                  "Mosttemperatur 40.5 °C liegt außerhalb von 0 bis 40 °C"},
        RangeCase{"NoJuice", [] { Verduennen(0, 30, 8, 60, kGerman); }, "saftLiter",
                  "Saftmenge 0 l muss größer als 0 l sein"},
        RangeCase{"NegativeJuiceAcid", [] { Verduennen(5, -1, 8, 60, kGerman); }, "saftSaeure",
                  "Säure des Saftes -1 g/l muss mindestens 0 g/l sein"},
        RangeCase{"NoWantedAcid", [] { Verduennen(5, 30, 0, 60, kGerman); }, "zielSaeure",
                  "gewünschte Säure 0 g/l muss größer als 0 g/l sein"},
        RangeCase{"NoWantedAcidEvenWithoutJuiceAcid", [] { Verduennen(5, 0, 0, 60, kGerman); },
                  "zielSaeure", "gewünschte Säure 0 g/l muss größer als 0 g/l sein"},
        RangeCase{"NegativeJuiceMustWeight", [] { Verduennen(5, 30, 8, -2, kGerman); }, "saftOe",
                  "Mostgewicht des Saftes -2 °Oe liegt außerhalb von 0 bis 400 °Oe"},
        RangeCase{"JuiceOverTheLitreRange", [] { Verduennen(100000.5, 30, 8, 60, kGerman); },
                  "saftLiter", "Saftmenge 100000,5 l darf höchstens 100000 l sein"},
        RangeCase{"JuiceAcidOver100", [] { Verduennen(5, 101, 8, 60, kGerman); }, "saftSaeure",
                  "Säure des Saftes 101 g/l darf höchstens 100 g/l sein"},
        RangeCase{"WantedAcidOver100", [] { Verduennen(5, 30, 100.01, 60, kGerman); }, "zielSaeure",
                  "gewünschte Säure 100,01 g/l darf höchstens 100 g/l sein"},
        RangeCase{
            "WantedAcidNearZeroFloodsTheCellar", [] { Verduennen(100, 30, 0.01, 60, kGerman); },
            "zielSaeure",
            "Für die gewünschte Säure 0,01 g/l wären mehr als 100000 l Saft und Wasser nötig"},
        RangeCase{"SubnormalWantedAcidIsNoOverflow",
                  [] { Verduennen(100000, 100, 5e-324, 60, kGerman); }, "zielSaeure",
                  "Für die gewünschte Säure 4,94065645841247E-324 g/l wären mehr als 100000 l "
                  "Saft und Wasser nötig"},
        RangeCase{"FirstBadArgumentIsNamed", [] { Verduennen(-1, -1, -1, -1, kGerman); },
                  "saftLiter", "Saftmenge -1 l muss größer als 0 l sein"},
        RangeCase{"NegativeWineForSulphite", [] { Kaliumpyrosulfit(-1, 50, kGerman); }, "liter",
                  "Weinmenge -1 l muss mindestens 0 l sein"},
        RangeCase{"NegativeSulphurDose", [] { Kaliumpyrosulfit(20, -5, kGerman); }, "so2MgProLiter",
                  "SO2-Zugabe -5 mg/l muss mindestens 0 mg/l sein"},
        RangeCase{"NegativeWineForSorbate", [] { Kaliumsorbat(-2, 200, kGerman); }, "liter",
                  "Weinmenge -2 l muss mindestens 0 l sein"},
        RangeCase{"NegativeSorbateDose", [] { Kaliumsorbat(20, -200, kGerman); }, "mgProLiter",
                  "Kaliumsorbat -200 mg/l muss mindestens 0 mg/l sein"},
        RangeCase{"SulphurDoseOver400", [] { Kaliumpyrosulfit(20, 401, kGerman); }, "so2MgProLiter",
                  "SO2-Zugabe 401 mg/l darf höchstens 400 mg/l sein"},
        RangeCase{"SorbateDoseOver1000", [] { Kaliumsorbat(20, 1000.5, kGerman); }, "mgProLiter",
                  "Kaliumsorbat 1000,5 mg/l darf höchstens 1000 mg/l sein"},
        RangeCase{"WineOverTheLitreRange", [] { Kaliumsorbat(1e308, 200, kGerman); }, "liter",
                  "Weinmenge 1E308 l darf höchstens 100000 l sein"}),
    [](const auto& info) { return std::string(info.param.name); });

// The ends of every range are allowed, and there the results are the
// largest a field must show.
TEST(Ranges, TheEndsAreAllowed) {
    // The widest drop both ranges allow: (400 + 50) / 7,9 = 56,96.
    EXPECT_EQ(FormatAmount(AlkoholJetzt(400, -50, kGerman), kGerman), "56,96");
    // The hottest must with the coldest calibration raises a reading most. The next line turns
    // both round on the lowest reading, for the other extreme.
    EXPECT_EQ(FormatAmount(TemperaturKorrektur(400, 40, 0, kGerman), kGerman), "410,84");
    EXPECT_EQ(FormatAmount(TemperaturKorrektur(-50, 0, 40, kGerman), kGerman), "-57,30");
    // 1000 * 100 / 1 is exactly 100000 l, so the limit on the mix includes its end. The must
    // weight falls by the same factor of 100, from 400 to 4.
    const TVerduennung v = Verduennen(1000, 100, 1, 400, kGerman);
    EXPECT_EQ(FormatAmount(v.Gesamtmenge, kGerman), "100.000,00");
    EXPECT_EQ(FormatAmount(v.Mostgewicht, kGerman), "4,00");
    // 100000 l at 400 mg/l is 40000 g, and 40000 / 0,576 = 69444,44.
    EXPECT_EQ(FormatAmount(Kaliumpyrosulfit(100000, 400, kGerman), kGerman), "69.444,44");
    EXPECT_EQ(FormatAmount(Kaliumsorbat(100000, 1000, kGerman), kGerman), "100.000,00");
    // Juice without acid needs no water, so the total is the juice itself and can be compared
    // exactly. It also shows that a full 100000 l of juice passes.
    EXPECT_EQ(Verduennen(100000, 0, 100, 0, kGerman).Gesamtmenge, 100000);
}

struct EingabeCase {
    const char* name;
    double result;
    Separators separators;
    const char* text;
};

class BackIntoAField : public ::testing::TestWithParam<EingabeCase> {};

TEST_P(BackIntoAField, RoundedAsShownWithoutGrouping) {
    const auto& c = GetParam();
    const std::string text = AlsEingabe(c.result, c.separators);
    // Pins the text itself; the round trip below would also accept extra zeros such as "18,750".
    EXPECT_EQ(text, c.text);
    // What the field gets is the figure shown, read back exactly.
    EXPECT_EQ(FormatAmount(ParseDouble(text, c.separators), c.separators),
              FormatAmount(c.result, c.separators));
}

// At most two decimals and eight significant digits, with no trailing zeros. So 1234567,891 keeps
// one decimal, and 123456789,5 is rounded to the tens, 123456790. The round trip holds for these
// only if FormatAmount rounds to the same digits. 0,125 is exact in binary, a true half, and goes
// up to 0,13, where rounding to even would give 0,12. 550 / (120 / 7) is the must weight of
// SlightlySourJuice, 55 * 10 over 17,14 l.
INSTANTIATE_TEST_SUITE_P(
    Texts, BackIntoAField,
    ::testing::Values(EingabeCase{"Whole", 16, kGerman, "16"},
                      EingabeCase{"TwoDecimals", 18.75, kGerman, "18,75"},
                      EingabeCase{"RoundedDown", 550 / (120 / 7.0), kGerman, "32,08"},
                      EingabeCase{"HalfAwayFromZeroAsShown", 0.125, kGerman, "0,13"},
                      EingabeCase{"ThousandsUngrouped", 1250, kGerman, "1250"},
                      EingabeCase{"MillionsKeepEightDigits", 1234567.891, kGerman, "1234567,9"},
                      EingabeCase{"BeyondEightDigits", 123456789.5, kGerman, "123456790"},
                      EingabeCase{"TinyIsZero", 0.004, kGerman, "0"},
                      EingabeCase{"EnglishSeparators", 1250.5, kEnglish, "1250.5"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarnikel
