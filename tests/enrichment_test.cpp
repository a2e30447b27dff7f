/*
 * Checks the sugar calculation through an in-memory page: each test fills five input fields, runs
 * Berechnen and compares the texts, colours and message boxes the page has recorded. Worked
 * examples fix the results for ordinary and borderline input, including the order of writing,
 * warning and marking. Another group first does a good run and then a bad one, to show that an
 * error changes nothing. The last test skips the page output and looks at the computed values,
 * since two decimals would hide what it is after.
 */
#include "calc/enrichment.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "memory_page.h"

namespace zarnikel {
namespace {

// The decimal separator comes first, then the one for groups of thousands.
constexpr Separators kGerman{U',', U'.'};
constexpr Separators kEnglish{U'.', U','};

// The order is that of Example::results, and the two are matched by index only; a field moved here
// has to move in every example too.
constexpr std::array<const char*, 18> kResultFields{
    "EditMinOe",
    "EditMaxOe",
    "EditZuckermingl",
    "EditZuckermaxgl",
    "EditTatZuckerglMin",
    "EditTatZuckerglMax",
    "Editzuckermindiff",
    "Editzuckermaxdiff",
    "EditAufzuckerMin",
    "EditAufzuckerMax",
    "EditRestsuesseMengeMin",
    "EditRestsuesseMengeMax",
    "EditRestsuesseCyclamatMengeMin",
    "EditRestsuesseCyclamatMengeMax",
    "EditRestsuesseAspartamMengeMin",
    "EditRestsuesseAspartamMengeMax",
    "EditRestsuesseSaccharinMengeMin",
    "EditRestsuesseSaccharinMengeMax",
};
// Minimum and maximum of the difference, then of the amount. A negative difference marks its
// amount along with it.
constexpr std::array<const char*, 4> kMarkFields{"Editzuckermindiff", "Editzuckermaxdiff",
                                                 "EditAufzuckerMin", "EditAufzuckerMax"};

const testing::ShownBox kWarning{"Es ist nach der Vergärung evt. schon Restsüße enthalten.",
                                 "Restsüße"};
const testing::ShownBox kError{"Fehler beim Berechnen. Bitte eingetragene Werte überprüfen !",
                               "Fehler"};

// Five inputs in the order min, max, must weight, volume, sweetness.
using Inputs = std::array<const char*, 5>;

// Sets just the five inputs and leaves all other texts, so a second call on the same page keeps
// the results of the run before.
void Fill(testing::MemoryZuckerSeite& page, const Inputs& inputs) {
    page.texts["AlkTolMinEdit"] = inputs[0];
    page.texts["AlkTolMaxEdit"] = inputs[1];
    page.texts["MostgewichtEdit"] = inputs[2];
    page.texts["MengeEdit"] = inputs[3];
    page.texts["RestsuesseEdit"] = inputs[4];
}

// The expected texts are for German separators, rounded to two decimals.
struct Example {
    const char* name;
    Inputs inputs;
    std::array<const char*, 18> results;
    bool warning;
    std::array<bool, 4> red;  // in the order of kMarkFields
};

class WorkedExamples : public ::testing::TestWithParam<Example> {};

TEST_P(WorkedExamples, ResultsWarningAndMarks) {
    const auto& e = GetParam();
    testing::MemoryZuckerSeite page;
    Fill(page, e.inputs);
    // Not a field of this calculation; the text is there to show that Berechnen leaves it alone.
    page.texts["BrixEdit"] = "unberührt";
    Berechnen(page, kGerman);

    for (std::size_t i = 0; i < kResultFields.size(); ++i)
        EXPECT_EQ(page.Text(kResultFields[i]), e.results[i]) << kResultFields[i];
    // Compares both ways, so a field that is red without reason fails as well as one that lacks
    // its mark.
    for (std::size_t i = 0; i < kMarkFields.size(); ++i)
        EXPECT_EQ(page.Color(kMarkFields[i]) == FontColor::Red, e.red[i]) << kMarkFields[i];
    EXPECT_EQ(page.Text("BrixEdit"), "unberührt");

    if (!e.warning) {
        EXPECT_TRUE(page.boxes.empty());
        return;
    }
    // ASSERT, not EXPECT, because the lines below index into the recorded boxes and would read
    // past the end if there were none.
    ASSERT_EQ(page.boxes.size(), 1u);
    EXPECT_EQ(page.boxes[0], kWarning);
    // While the box is open every result is written, and nothing is red yet.
    for (const char* field : kResultFields)
        EXPECT_EQ(page.texts_at_box[0].at(field), page.Text(field)) << field;
    for (const char* field : kMarkFields)
        EXPECT_EQ(page.colors_at_box[0].at(field), FontColor::WindowText) << field;
}

// In B, 12 times 7.9 gives 94,80 °Oe, 239,90 less 151,68 gives 88,22 g/l, and 10 l make that about
// 882 g. Rounding happens only for display: in A the shown 11,24 and 127,24 differ by 116,00, yet
// the result is -116,01. C has only its minimum below zero, so one pair is red. The two volume
// cases show that the sign of the difference decides: a volume of 0 still gives marks and the
// warning, a negative volume with positive differences gives neither.
INSTANTIATE_TEST_SUITE_P(
    Pages, WorkedExamples,
    ::testing::Values(Example{"A_StartTexts",
                              {"0", "0", "50", "10", "0"},
                              {"0,00", "0,00", "11,24", "11,24", "127,24", "127,24", "-116,01",
                               "-116,01", "-1.160,08", "-1.160,08", "0,00", "0,00", "0,00", "0,00",
                               "0,00", "0,00", "0,00", "0,00"},
                              true,
                              {true, true, true, true}},
                      Example{"B_Ordinary",
                              {"12", "15", "60", "10", "25"},
                              {"94,80", "118,50", "239,90", "302,82", "151,68", "151,68", "88,22",
                               "151,15", "882,22", "1.511,47", "250,00", "250,00", "6,25", "6,25",
                               "1,39", "1,39", "0,59", "0,59"},
                              false,
                              {false, false, false, false}},
                      Example{"C_HeavyMust",
                              {"12", "15", "100", "10", "25"},
                              {"94,80", "118,50", "239,90", "302,82", "253,51", "253,51", "-13,61",
                               "49,32", "-136,09", "493,16", "250,00", "250,00", "6,25", "6,25",
                               "1,39", "1,39", "0,59", "0,59"},
                              true,
                              {true, false, true, false}},
                      Example{"D_Decimals",
                              {"14", "16", "72,5", "7,5", "8"},
                              {"110,60", "126,40", "281,59", "324,31", "182,79", "182,79", "98,80",
                               "141,52", "740,99", "1.061,38", "60,00", "60,00", "1,50", "1,50",
                               "0,33", "0,33", "0,14", "0,14"},
                              false,
                              {false, false, false, false}},
                      Example{"ZeroVolumeStillMarksTheAmounts",
                              {"0", "0", "50", "0", "0"},
                              {"0,00", "0,00", "11,24", "11,24", "127,24", "127,24", "-116,01",
                               "-116,01", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00",
                               "0,00", "0,00", "0,00"},
                              true,
                              {true, true, true, true}},
                      Example{"NegativeVolumeIsNoWarning",
                              {"12", "15", "60", "-10", "25"},
                              {"94,80", "118,50", "239,90", "302,82", "151,68", "151,68", "88,22",
                               "151,15", "-882,22", "-1.511,47", "-250,00", "-250,00", "-6,25",
                               "-6,25", "-1,39", "-1,39", "-0,59", "-0,59"},
                              false,
                              {false, false, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Berechnen, EnglishSeparatorsReadAndWrite) {
    testing::MemoryZuckerSeite page;
    // The same numbers as example D, so only the notation may differ.
    Fill(page, {"14", "16", "72.5", "7.5", "8"});
    Berechnen(page, kEnglish);
    EXPECT_TRUE(page.boxes.empty());
    EXPECT_EQ(page.Text("EditAufzuckerMax"), "1,061.38");
    EXPECT_EQ(page.Text("EditMinOe"), "110.60");
}

TEST(Berechnen, UsesTheCurrentSeparatorsByDefault) {
    testing::MemoryZuckerSeite page;
    Fill(page, {"14", "16", "72,5", "7,5", "8"});
    // No separators are passed, and the expected text is German, so the current ones have to be
    // German when this runs.
    Berechnen(page);
    EXPECT_EQ(page.Text("EditAufzuckerMax"), "1.061,38");
}

// A failing run leaves every text and colour of the last good run, red marks
// included, and shows only the error box.
class FailingInput : public ::testing::TestWithParam<std::pair<std::size_t, const char*>> {};

TEST_P(FailingInput, ShowsTheErrorBoxAndChangesNothing) {
    // The index says which of the five inputs gets the bad text; the others keep their good
    // values, so the error can come from this one alone.
    const auto [index, text] = GetParam();
    testing::MemoryZuckerSeite page;
    Fill(page, {"12", "15", "100", "10", "25"});  // leaves two red marks
    Berechnen(page, kGerman);
    const auto texts = page.texts;
    const auto colors = page.colors;
    page.boxes.clear();

    Inputs inputs{"12", "15", "100", "10", "25"};
    inputs[index] = text;
    Fill(page, inputs);
    // Taken after the new inputs are filled in, because the page has to keep the bad text too;
    // comparing with `texts` would fail on that field.
    const auto before = page.texts;
    Berechnen(page, kGerman);

    // Exactly one box: the good inputs would also give the warning, and it must not appear beside
    // the error.
    ASSERT_EQ(page.boxes, std::vector<testing::ShownBox>{kError});
    EXPECT_EQ(page.texts, before);
    EXPECT_EQ(page.colors, colors);
    EXPECT_EQ(page.Text("Editzuckermindiff"), texts.at("Editzuckermindiff"));
}

// "1.000" is refused although the German format writes such numbers itself: input takes no
// thousands separator. The volume and sweetness cases use far larger exponents than the others
// because these inputs are read in extended precision, where 1e4000 is still a number and only the
// later product fails. The names use the index, since texts such as "10 l" or an empty one can't
// be test names.
INSTANTIATE_TEST_SUITE_P(
    Texts, FailingInput,
    ::testing::Values(std::pair<std::size_t, const char*>{0, ""},
                      std::pair<std::size_t, const char*>{1, "abc"},
                      std::pair<std::size_t, const char*>{2, "1.000"},
                      std::pair<std::size_t, const char*>{3, "10 l"},
                      std::pair<std::size_t, const char*>{4, ""},
                      std::pair<std::size_t, const char*>{0, "1e308"},    // 7.9 times it overflows
                      std::pair<std::size_t, const char*>{2, "1e400"},    // beyond a double
                      std::pair<std::size_t, const char*>{3, "1e4000"},   // amount overflows
                      std::pair<std::size_t, const char*>{4, "1e4932"}),  // beyond extended product
    [](const auto& info) { return "Input" + std::to_string(info.index); });

TEST(Berechnen, ExactlyZeroDifferenceIsNoMark) {
    testing::MemoryZuckerSeite page;
    // 10 times 7.9 is 79, exactly the must weight entered, so the minimum difference is 0 while
    // the maximum stays positive. Only values below zero count for the marks and the warning.
    Fill(page, {"10", "15", "79", "10", "0"});
    Berechnen(page, kGerman);
    EXPECT_EQ(page.Text("EditMinOe"), "79,00");
    EXPECT_EQ(page.Text("Editzuckermindiff"), "0,00");
    EXPECT_EQ(page.Text("EditAufzuckerMin"), "0,00");
    EXPECT_EQ(page.Text("EditTatZuckerglMin"), page.Text("EditZuckermingl"));
    EXPECT_TRUE(page.boxes.empty());
    for (const char* field : kMarkFields) EXPECT_EQ(page.Color(field), FontColor::WindowText);
}

TEST(Berechnen, VolumeEntersItsProductsUnrounded) {
    // As a double, 1e-320 keeps only a few significant bits; the product with
    // the sweetness must come from the extended value.
    testing::MemoryZuckerSeite page;
    // 1e-320 lies below the normal range of a double, where it is about 2024 steps of the smallest
    // value, some 11 bits. Rounding it first would put the product with 1e10 visibly beside
    // 1e-310.
    Fill(page, {"0", "0", "0", "1e-320", "1e10"});
    // Called directly because the page would show 0,00 for amounts this small.
    const TZuckerWerte values = ZuckerWerteBerechnen(page, kGerman);
    EXPECT_EQ(values.Ansatzmenge, 1e-320L);
    // Compared exactly, not within a tolerance: the product is to be rounded to a double once, at
    // the end.
    EXPECT_EQ(values.RestsuesseMengeMin, 1e-310);
    EXPECT_EQ(values.RestsuesseMengeMax, values.RestsuesseMengeMin);
}

}  // namespace
}  // namespace zarnikel
