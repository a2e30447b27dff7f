#include "calc/must_weight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "calc/failures.h"
#include "memory_page.h"

namespace zarnikel {
namespace {

constexpr Separators kGerman{U',', U'.'};

struct ConversionCase {
    const char* name;
    double (*operation)(double);
    double argument;
    const char* expected;  // 15 significant digits
};

class Conversions : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversions, ReferenceValues) {
    const auto& c = GetParam();
    EXPECT_EQ(FormatNumber(c.operation(c.argument), kGerman), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, Conversions,
    ::testing::Values(ConversionCase{"Oe2BrixOf50", Oe2Brix, 50, "12,1020166073547"},
                      ConversionCase{"Brix2OeOf12", Brix2Oe, 12, "49,5356"},
                      ConversionCase{"Brix2OeOf0", Brix2Oe, 0, "-5,0908"},
                      ConversionCase{"KMW2OeOf10", KMW2Oe, 10, "48,6"},
                      ConversionCase{"Oe2KMWOf97_2", Oe2KMW, 97.2, "20"},
                      ConversionCase{"KMW2BrixHasNoOffset", KMW2Brix, 10, "11,4352941176471"},
                      ConversionCase{"Brix2KMWOf20", Brix2KMW, 20, "17,4897119341564"},
                      ConversionCase{"Brix2KMWBack", Brix2KMW, 11.4352941176471, "10"},
                      ConversionCase{"Oe2glOf0", Oe2gl, 0, "11,2363160278494"},
                      ConversionCase{"Oe2glOf50", Oe2gl, 50, "127,244665327046"},
                      ConversionCase{"Oe2glOf60", Oe2gl, 60, "151,676880219254"},
                      ConversionCase{"Oe2glOf100", Oe2gl, 100, "253,507556562649"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Conversions, OverflowBeyondTheDoubleRange) {
    EXPECT_THROW(Brix2Oe(1e308), OverflowFailure);
    EXPECT_THROW(KMW2Oe(-1e308), OverflowFailure);
    EXPECT_THROW(Oe2gl(1e200), OverflowFailure);  // t2 squared
    EXPECT_NO_THROW(Oe2Brix(1e308));
}

// The sugar relation read backwards, as the journal reads a batch that got
// sugar: the must weight comes back to within Oe2gl's own roundings, over
// the scale from below water to the heaviest must.
TEST(Conversions, Gl2OeUndoesOe2gl) {
    for (const double oe : {-50.0, -5.0908, 0.0, 12.5, 55.0, 94.8, 118.5, 250.0, 400.0})
        EXPECT_NEAR(Gl2Oe(Oe2gl(oe)), oe, 1e-12 * std::max(1.0, std::abs(oe))) << oe;
    // Oe2gl of 100 and of 0, to its fifteen digits.
    EXPECT_NEAR(Gl2Oe(253.507556562649), 100, 1e-9);
    EXPECT_NEAR(Gl2Oe(11.2363160278494), 0, 1e-9);
    // Below the formula's least sugar there is no must weight.
    EXPECT_THROW(Gl2Oe(-600), InvalidOperationFailure);
    EXPECT_NO_THROW(Gl2Oe(-588));
}

class BrixKMWOeTest : public ::testing::Test {
protected:
    testing::MemoryZuckerSeite page;
    void SetUp() override {
        page.texts["MostgewichtEdit"] = "50";
        page.texts["BrixEdit"] = "0";
    }
    void Convert(std::string_view selector) { BrixKMWOe(page, selector, kGerman); }
};

TEST_F(BrixKMWOeTest, OechsleToBrixAndBackIsNotQuiteTheStart) {
    Convert("Oe");
    EXPECT_EQ(page.Text("BrixEdit"), "12,1020166073547");
    EXPECT_EQ(page.Text("MostgewichtEdit"), "50");
    Convert("Brix");
    EXPECT_EQ(page.Text("MostgewichtEdit"), "50,0000000000001");
    EXPECT_EQ(page.Text("BrixEdit"), "12,1020166073547");
}

TEST_F(BrixKMWOeTest, ZeroOechsleRoundTripShowsTheExtendedResidue) {
    page.texts["MostgewichtEdit"] = "0";
    Convert("Oe");
    EXPECT_EQ(page.Text("BrixEdit"), "1,11831641843504");
    Convert("Brix");
    EXPECT_EQ(page.Text("MostgewichtEdit"), "-1,07379383162964E-14");
}

TEST_F(BrixKMWOeTest, BrixToOechsle) {
    page.texts["BrixEdit"] = "12";
    Convert("Brix");
    EXPECT_EQ(page.Text("MostgewichtEdit"), "49,5356");
    page.texts["BrixEdit"] = "0";
    Convert("Brix");
    EXPECT_EQ(page.Text("MostgewichtEdit"), "-5,0908");
}

TEST_F(BrixKMWOeTest, OtherSelectorsReadAndChangeNothing) {
    page.texts["MostgewichtEdit"] = "abc";
    page.texts["BrixEdit"] = "";
    for (const char* selector : {"oe", "OE", "KMW", "", "Brix ", " Oe"}) {
        EXPECT_NO_THROW(Convert(selector)) << selector;
    }
    EXPECT_NO_THROW(Convert(std::string_view("Oe\0", 3)));
    EXPECT_EQ(page.writes, 0);
}

TEST_F(BrixKMWOeTest, OnlyTheSourceFieldIsRead) {
    page.texts["BrixEdit"] = "kein Wert";
    Convert("Oe");
    EXPECT_EQ(page.Text("BrixEdit"), "12,1020166073547");
}

struct FailureCase {
    const char* name;
    const char* selector;
    const char* oechsle;
    const char* brix;
    const char* message;
};

class BrixKMWOeFailures : public BrixKMWOeTest,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BrixKMWOeFailures, PassToTheCallerAndChangeNoField) {
    const auto& c = GetParam();
    page.texts["MostgewichtEdit"] = c.oechsle;
    page.texts["BrixEdit"] = c.brix;
    try {
        Convert(c.selector);
        FAIL() << "no failure";
    } catch (const CalcFailure& failure) {
        EXPECT_STREQ(failure.what(), c.message);
    }
    EXPECT_EQ(page.writes, 0);
    EXPECT_EQ(page.Text("MostgewichtEdit"), c.oechsle);
    EXPECT_EQ(page.Text("BrixEdit"), c.brix);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BrixKMWOeFailures,
    ::testing::Values(
        FailureCase{"EmptyBrix", "Brix", "50", "", "'' ist kein gültiger Gleitkommawert"},
        FailureCase{"PointInOechsle", "Oe", "72.5", "1", "'72.5' ist kein gültiger Gleitkommawert"},
        FailureCase{"OechsleBeyondDouble", "Oe", "1e400", "1", "Gleitkommaüberlauf"},
        FailureCase{"BrixTimesFactorBeyondDouble", "Brix", "50", "1e308", "Gleitkommaüberlauf"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarnikel
