/*
 * Pins the way of a number from text to double and back to text. ParseNumber gives an extended
 * precision value, RoundToDouble narrows it or reports overflow, and FormatNumber and FormatAmount
 * write a double as a plain number or as an amount with grouped thousands. Each takes its
 * separators as an argument or falls back on the current ones, which are shared state, so a test
 * that sets them has to put the German ones back.
 */
#include "calc/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "calc/failures.h"
#include "german_locale.h"

namespace zarnikel {
namespace {

constexpr Separators kGerman{U',', U'.'};
constexpr Separators kEnglish{U'.', U','};

struct ParseCase {
    const char* name;
    const char* text;
    Separators separators;
    // Extended precision, because a detour through double would be lost in a double: 0.1L and 0.1
    // are different numbers.
    long double expected;
};

class ParseAccepts : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseAccepts, GivesTheNumber) {
    const auto& c = GetParam();
    const long double value = ParseNumber(c.text, c.separators);
    EXPECT_EQ(value, c.expected) << c.text;
    // -0.0 == 0.0 holds, so only the sign bit tells a lost minus.
    EXPECT_EQ(std::signbit(value), std::signbit(c.expected)) << c.text;
}

// An exponent mark without digits is dropped, so 1e reads as 1, and a lone comma reads as 0. Too
// small a number becomes 0 without failure. The exponent of 0e999999999999999999 does not fit 32
// bits, yet the zero before it decides the result. The largest and smallest values assume the
// 80-bit extended format, with its limit near 1.19e4932.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseAccepts,
    ::testing::Values(
        ParseCase{"SpacesAround", "  12,5 ", kGerman, 12.5L},
        ParseCase{"CommaWithoutLeadingDigit", "-,5", kGerman, -0.5L},
        ParseCase{"LoneComma", ",", kGerman, 0.0L}, ParseCase{"TrailingComma", "7,", kGerman, 7.0L},
        ParseCase{"Exponent", "1,5e3", kGerman, 1500.0L},
        ParseCase{"ExponentWithoutDigits", "1e", kGerman, 1.0L},
        ParseCase{"ExponentSignWithoutDigits", "2E-", kGerman, 2.0L},
        ParseCase{"NegativeExponent", "+25E-1", kGerman, 2.5L},
        ParseCase{"NegativeZero", "-0", kGerman, -0.0L},
        ParseCase{"PointInEnglish", "12.5", kEnglish, 12.5L},
        ParseCase{"ExtendedNotDouble", "0,1", kGerman, 0.1L},
        ParseCase{"BeyondDoubleInsideExtended", "1e999", kGerman, 1e999L},
        ParseCase{"LargestExtended", "1,18973149535723176502e4932", kGerman, LDBL_MAX},
        ParseCase{"UnderflowToZero", "1e-5000", kGerman, 0.0L},
        ParseCase{"ExtendedSubnormal", "3,6451995318824746025e-4951", kGerman, LDBL_TRUE_MIN},
        ParseCase{"HugeExponentOfZero", "0e999999999999999999", kGerman, 0.0L},
        ParseCase{"MultibyteSeparator", "3\u066B25", Separators{U'\u066B', U'\u066C'}, 3.25L}),
    [](const auto& info) { return std::string(info.param.name); });

struct RejectCase {
    const char* name;
    const char* text;
    Separators separators;
};

class ParseRejects : public ::testing::TestWithParam<RejectCase> {};

TEST_P(ParseRejects, WithTheConversionMessage) {
    const auto& c = GetParam();
    try {
        ParseNumber(c.text, c.separators);
        FAIL() << "parsed: " << c.text;
    } catch (const ConversionFailure& failure) {
        // The message quotes the text as given, so OnlySpaces expects its three spaces between the
        // quotes.
        EXPECT_EQ(failure.what(), "'" + std::string(c.text) + "' ist kein gültiger Gleitkommawert");
    }
}

// Grouped input is refused, so 1.000 is no thousand in German, and only spaces are skipped at the
// ends, not tabs. inf and 0x10 are texts that strtold would take. 2e4932 lies beyond the extended
// limit of about 1.19e4932, so it is refused here as a conversion failure rather than as an
// overflow.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseRejects,
    ::testing::Values(
        RejectCase{"Empty", "", kGerman}, RejectCase{"OnlySpaces", "   ", kGerman},
        RejectCase{"PointInGerman", "12.5", kGerman},
        RejectCase{"ThousandsSeparator", "1.000", kGerman},
        RejectCase{"CommaInEnglish", "1,5", kEnglish}, RejectCase{"Tab", "\t5", kGerman},
        RejectCase{"SignAlone", "-", kGerman}, RejectCase{"ExponentAlone", "e5", kGerman},
        RejectCase{"TwoSeparators", "1,2,3", kGerman}, RejectCase{"TwoSigns", "--1", kGerman},
        RejectCase{"SpaceAfterSign", "- 1", kGerman}, RejectCase{"Letters", "abc", kGerman},
        RejectCase{"Unit", "12g", kGerman}, RejectCase{"Infinity", "inf", kGerman},
        RejectCase{"Hex", "0x10", kGerman}, RejectCase{"BeyondExtended", "1e5000", kGerman},
        RejectCase{"NegativeBeyondExtended", "-2e4932", kGerman}),
    [](const auto& info) { return std::string(info.param.name); });

struct FormatCase {
    const char* name;
    double value;
    // FormatNumber: up to 15 significant digits, no grouping, exponent form from 1E15 upwards.
    const char* number;
    // FormatAmount: two decimals, but no more than eight significant digits; beyond eight integer
    // digits it changes to exponent form.
    const char* amount;
};

class Formats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Formats, GermanTexts) {
    const auto& c = GetParam();
    EXPECT_EQ(FormatNumber(c.value, kGerman), c.number);
    EXPECT_EQ(FormatAmount(c.value, kGerman), c.amount);
}

// Amounts round at whichever comes first, the second decimal or the eighth digit: 1234567.891 has
// seven integer digits, so it becomes 1234567.9 and is padded to 1.234.567,90. Rounding may also
// change the form: 99999999.995 carries to nine integer digits and gives 1E8. Halves go away from
// zero, 0.125 to 0,13, and an amount that rounds to zero loses its minus.
INSTANTIATE_TEST_SUITE_P(
    Values, Formats,
    ::testing::Values(
        FormatCase{"FifteenAndAHalf", 15.5, "15,5", "15,50"},
        FormatCase{"OneThird", 1.0 / 3.0, "0,333333333333333", "0,33"},
        FormatCase{"HalfRoundsAway", 0.125, "0,125", "0,13"},
        FormatCase{"SmallNegativeLosesSign", -0.004, "-0,004", "0,00"},
        FormatCase{"NegativeHalfCent", -0.005, "-0,005", "-0,01"},
        FormatCase{"TenThousandth", 0.0001, "0,0001", "0,00"},
        FormatCase{"HundredThousandth", 0.00001, "1E-5", "0,00"},
        FormatCase{"Grouping", 1234567.891, "1234567,891", "1.234.567,90"},
        FormatCase{"NegativeGrouping", -1160.0832, "-1160,0832", "-1.160,08"},
        FormatCase{"NineDigits", 123456789, "123456789", "1,2345679E8"},
        FormatCase{"EightNinesCarry", 99999999.995, "99999999,995", "1E8"},
        FormatCase{"EightDigitsFixed", 99999999.0, "99999999", "99.999.999,00"},
        FormatCase{"TenToFifteen", 1e15, "1E15", "1E15"},
        FormatCase{"FifteenDigitsStayFixed", 123456789012345.0, "123456789012345", "1,2345679E14"},
        FormatCase{"EightNinesRoundIntoExponent", 999999999999999.0, "999999999999999", "1E15"},
        FormatCase{"CarryIntoExponentForm", 999999999999999.9, "1E15", "1E15"},
        FormatCase{"Zero", 0.0, "0", "0,00"}, FormatCase{"NegativeZero", -0.0, "0", "0,00"},
        FormatCase{"LargestDouble", DBL_MAX, "1,79769313486232E308", "1,7976931E308"},
        FormatCase{"SmallestSubnormal", 4.9406564584124654e-324, "4,94065645841247E-324", "0,00"},
        // 1.005 is 1.00499999999999989...: its third digit stays.
        FormatCase{"BelowHalfStaysDown", 1.005, "1,005", "1,00"},
        // 0.81548514437142149979...: the 18 digits end in ...500, which the
        // second rounding takes up; rounding the exact value would not.
        FormatCase{"EighteenDigitsDecideTheHalf", 0.8154851443714215, "0,815485144371422", "0,82"},
        // 2^-27 has 19 digits ending in 5: the tie at 18 digits goes to even.
        FormatCase{"TieAtEighteenDigits", 7.450580596923828125e-9, "7,45058059692383E-9", "0,00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatsWithSeparators, EnglishAndMultibyteSeparatorsAreUsed) {
    EXPECT_EQ(FormatNumber(1234567.891, kEnglish), "1234567.891");
    EXPECT_EQ(FormatAmount(1234567.891, kEnglish), "1,234,567.90");
    EXPECT_EQ(FormatNumber(123456789.5, kEnglish), "123456789.5");
    const Separators arabic{U'\u066B', U'\u066C'};
    // Both separators take two bytes in UTF-8, so a formatter that inserts single chars would
    // break them.
    EXPECT_EQ(FormatAmount(1234.5, arabic), "1\u066C234\u066B50");
}

TEST(Separators, SettingsOfOneCharacterAreTakenOthersFallBack) {
    const Separators swiss = SeparatorsFromSettings(".", "\u2019");
    EXPECT_EQ(swiss.decimal, U'.');
    EXPECT_EQ(swiss.thousands, U'\u2019');
    const Separators german = SeparatorsFromSettings(",", ".");
    EXPECT_EQ(german.decimal, U',');
    EXPECT_EQ(german.thousands, U'.');
    // The fallback is the point and comma pair, not the German one. Length is judged in
    // characters: U+2019 above takes three bytes and counts as one, while the cut-off sequences
    // below are no character.
    const Separators odd = SeparatorsFromSettings(",,", "");
    EXPECT_EQ(odd.decimal, U'.');
    EXPECT_EQ(odd.thousands, U',');
    const Separators broken = SeparatorsFromSettings("\xC3", "\xE2\x80");
    EXPECT_EQ(broken.decimal, U'.');
    EXPECT_EQ(broken.thousands, U',');
}

// Expects the separators untouched so far in this process, which is why the last line restores
// them.
TEST(Separators, GermanUntilSetAndThenTheSetOnes) {
    EXPECT_EQ(CurrentSeparators().decimal, U',');
    EXPECT_EQ(CurrentSeparators().thousands, U'.');
    EXPECT_EQ(FormatAmount(1234.5), "1.234,50");
    SetSeparators(kEnglish);
    EXPECT_EQ(FormatAmount(1234.5), "1,234.50");
    EXPECT_EQ(ParseNumber("2.5"), 2.5L);
    SetSeparators(kGermanSeparators);
}

TEST(Separators, TheProcessLocaleNeverReachesTheTexts) {
    // Under a German C locale strtold and printf use the comma, so code built on them would read
    // 12,5 in spite of kEnglish. Without such a locale the test would prove nothing and is
    // skipped.
    if (!testing::UseGermanCLocale()) GTEST_SKIP() << "no German locale to be had";
    EXPECT_EQ(ParseNumber("12.5", kEnglish), 12.5L);
    EXPECT_THROW(ParseNumber("12,5", kEnglish), ConversionFailure);
    EXPECT_EQ(FormatNumber(1234.5, kEnglish), "1234.5");
    EXPECT_EQ(FormatAmount(1234.5, kEnglish), "1,234.50");
    testing::UseCLocale();
}

TEST(RoundToDouble, OverflowsOnlyWhenTheRoundedValueLeavesTheDoubleRange) {
    EXPECT_THROW(RoundToDouble(ParseNumber("1e999", kGerman)), OverflowFailure);
    EXPECT_THROW(RoundToDouble(-1e309L), OverflowFailure);
    // Just above the largest double but nearer to it than to 2^1024.
    const long double above = static_cast<long double>(DBL_MAX) * (1 + 0x1p-60L);
    // The excess is about 2^964, far less than the 2^970 that separates DBL_MAX from the midpoint.
    EXPECT_EQ(RoundToDouble(above), DBL_MAX);
    // The midpoint ties to even, and DBL_MAX is odd.
    EXPECT_THROW(RoundToDouble(static_cast<long double>(DBL_MAX) + 0x1p970L), OverflowFailure);
    // Underflow is no failure: the value is less than half the smallest subnormal, about 4.9e-324,
    // and becomes zero.
    EXPECT_EQ(RoundToDouble(1e-400L), 0.0);
    try {
        RoundToDouble(1e999L);
        FAIL();
    } catch (const OverflowFailure& failure) {
        EXPECT_STREQ(failure.what(), "Gleitkommaüberlauf");
    }
}

}  // namespace
}  // namespace zarnikel
