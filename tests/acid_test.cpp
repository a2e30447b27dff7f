/*
 * Drives the acid page's calculation through a page held in memory and checks the fields, the
 * message boxes and the state it leaves. Type fills the three inputs, Click runs the handler, and
 * Results reads the six outputs back for comparison. The four amounts are expected to read "0"
 * before any box opens, and on an increase the differences appear only once the amounts have been
 * worked out. The last two tests set the state by hand and call SaeureWenigerBerechnen directly,
 * without the handler around it.
 */
#include "calc/acid.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <string>
#include <vector>

#include "calc/failures.h"
#include "memory_page.h"

namespace zarnikel {
namespace {

constexpr Separators kGerman{U',', U'.'};

// 3,5 ml per litre is 2,8 g per litre at 1,25 ml per gram, the limit that the table below tries
// from both sides.
const testing::ShownBox kAlarm{
    "Weil mehr als 3,5 ml Milchäure pro 1l Wein den Geschmack verändern können, sollte der "
    "Rest Säure z.B. mit Zitronensäure zugesetzt werden. Die Berechnung erfolgte automatisch.",
    "Säurealarm"};
const testing::ShownBox kError{"Fehler beim Berechnen. Bitte eingetragene Werte überprüfen !",
                               "Fehler"};

// The six result fields in page order.
constexpr std::array<const char*, 6> kResults{"EditSauereDifferenz", "EditSauereDiffIns",
                                              "EditMilchSaeure80",   "EditZitSaeure",
                                              "EditAndereSaeure",    "EditCalziumcarbonat"};
// No calculation yields this word, so a field that still holds it was not written.
constexpr const char* kUnchanged = "vorher";

class AcidPage : public ::testing::Test {
protected:
    // One state serves all clicks of a test, so a later click meets what the earlier ones left.
    // gtest builds a new fixture for each test.
    TSaeureWerte werte;
    testing::MemorySaeureSeite page;

    void SetUp() override {
        for (const char* field : kResults) page.texts[field] = kUnchanged;
    }
    void Type(const char* volume, const char* measured, const char* wanted) {
        page.texts["EditSaeureAnsatzMenge"] = volume;
        page.texts["EditSaeureVorhanden"] = measured;
        page.texts["EditSaeureGewuenscht"] = wanted;
    }
    void Click() { btSaeureWenigerBerechnenClick(werte, page, kGerman); }
    std::array<std::string, 6> Results() const {
        std::array<std::string, 6> out;
        for (std::size_t i = 0; i < kResults.size(); ++i) out[i] = page.Text(kResults[i]);
        return out;
    }
};

// `results` follows kResults: difference per litre, difference for the batch, lactic, citric and
// other acid, carbonate. `name` becomes part of the gtest name, so it must be unique in the table
// and keep to letters and digits.
struct AcidCase {
    const char* name;
    const char* volume;
    const char* measured;
    const char* wanted;
    bool alarm;
    std::array<std::string, 6> results;
};

class AcidTable : public AcidPage, public ::testing::WithParamInterface<AcidCase> {};

TEST_P(AcidTable, OneClick) {
    const auto& c = GetParam();
    Type(c.volume, c.measured, c.wanted);
    Click();
    EXPECT_EQ(Results(), c.results);
    if (!c.alarm) {
        EXPECT_TRUE(page.boxes.empty());
        return;
    }
    // An ASSERT, because without a box there would be no first entry in texts_at_box to read
    // below.
    ASSERT_EQ(page.boxes, std::vector<testing::ShownBox>{kAlarm});
    // While the warning is open, the amounts read "0" and the differences are old.
    const auto& shown = page.texts_at_box[0];
    EXPECT_EQ(shown.at("EditSauereDifferenz"), kUnchanged);
    EXPECT_EQ(shown.at("EditSauereDiffIns"), kUnchanged);
    for (const char* field :
         {"EditMilchSaeure80", "EditZitSaeure", "EditAndereSaeure", "EditCalziumcarbonat"})
        EXPECT_EQ(shown.at(field), "0") << field;
}

// Up to 2,8 g/l an increase is all lactic acid, 1,25 ml per gram: 1 g/l in 10 l is 10 g, so 12,5
// ml. Above that the lactic acid stays at the limit and citric acid covers the rest: 4 g/l in 10 l
// gives 28 * 1,25 = 35 ml and 1,2 * 10 = 12 g. EditAndereSaeure shows the whole batch difference.
// A decrease fills only the carbonate, 10 * 0,67 = 6,7, without a sign. With equal acids and -10 l
// the product is a floating-point -0, which must still show as "0".
INSTANTIATE_TEST_SUITE_P(
    Inputs, AcidTable,
    ::testing::Values(
        AcidCase{"StartValuesNoDifference", "10", "0", "0", false, {"0", "0", "0", "0", "0", "0"}},
        AcidCase{"EqualAcidsInNegativeVolumeShowNoSignedZero",
                 "-10",
                 "5",
                 "5",
                 false,
                 {"0", "0", "0", "0", "0", "0"}},
        AcidCase{"RaiseByOne", "10", "5", "6", false, {"1", "10", "12,5", "0", "10", "0"}},
        AcidCase{"RaiseByOneIn25Litres",
                 "25",
                 "6,5",
                 "7,5",
                 false,
                 {"1", "25", "31,25", "0", "25", "0"}},
        AcidCase{"ExactlyTheLimit", "10", "4", "6,8", false, {"2,8", "28", "35", "0", "28", "0"}},
        AcidCase{"LimitAsTheSubtractionGivesIt",
                 "10",
                 "5",
                 "7,8",
                 false,
                 {"2,8", "28", "35", "0", "28", "0"}},
        AcidCase{"OverTheLimit", "10", "4", "8", true, {"4", "40", "35", "12", "40", "0"}},
        AcidCase{
            "OverTheLimitIn5Litres", "5", "4,5", "8,5", true, {"4", "20", "17,5", "6", "20", "0"}},
        AcidCase{"NoVolume", "0", "5", "6", false, {"1", "0", "0", "0", "0", "0"}},
        AcidCase{"Lower", "10", "7", "6", false, {"-1", "-10", "0", "0", "0", "6,7"}},
        AcidCase{
            "LowerIn25Litres", "25", "8", "5,5", false, {"-2,5", "-62,5", "0", "0", "0", "41,875"}},
        AcidCase{"NegativeVolumeShowsNoSign",
                 "-10",
                 "7",
                 "6",
                 false,
                 {"-1", "10", "0", "0", "0", "6,7"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AcidPage, RaiseThenLowerThenZeroEachShowTheirOwnDifference) {
    Type("10", "4", "8");
    Click();
    EXPECT_EQ(Results(), (std::array<std::string, 6>{"4", "40", "35", "12", "40", "0"}));
    Type("20", "9", "7");
    Click();
    EXPECT_EQ(Results(), (std::array<std::string, 6>{"-2", "-40", "0", "0", "0", "26,8"}));
    // The state keeps the sign, -2 * 20 * 0,67 = -26,8, while the field shows the amount without
    // it.
    EXPECT_EQ(werte.Calziumcarbonat, -26.8);
    EXPECT_EQ(werte.MilchSaeure80, 35);  // the state keeps the last increase
    Type("20", "7", "7");
    Click();
    EXPECT_EQ(Results(), (std::array<std::string, 6>{"0", "0", "0", "0", "0", "0"}));
    // Only the first click went over the limit. The list is not cleared in between, so a box from
    // a later click would show here.
    EXPECT_EQ(page.boxes, std::vector<testing::ShownBox>{kAlarm});
}

TEST_F(AcidPage, InputsAreReadWantedMeasuredVolumeAndStoredAsTheyParse) {
    Type("abc", "4,5", "7");
    Click();
    // Wanted and measured acid are already stored when the volume "abc" fails to parse, so such a
    // click leaves the state partly updated.
    EXPECT_EQ(werte.SaeureGewuenscht, 7);
    EXPECT_EQ(werte.SaeureVorhanden, 4.5);
    EXPECT_EQ(werte.SaeureAnsatzMenge, 0);
    EXPECT_EQ(werte.SaeureDifferenz, 0);  // formed only after all three parse
}

struct FailureCase {
    const char* name;
    const char* volume;
    const char* measured;
    const char* wanted;
};

class AcidFailures : public AcidPage, public ::testing::WithParamInterface<FailureCase> {};

// A failed difference step shows the error box over the four "0" and stops:
// nothing is computed from a mix of this click's and the last click's values.
TEST_P(AcidFailures, ErrorBoxThenNothingElse) {
    const auto& c = GetParam();
    Type("10", "7", "6");  // a decrease: a later mixed step would show it again
    Click();
    Type("10", "5", "9");  // and an increase over the limit
    Click();
    // The second click raised the alarm. Both lists are cleared together, so that index 0 below
    // belongs to the click under test.
    page.boxes.clear();
    page.texts_at_box.clear();
    // The second click left "4" and "40" here, and the failing click must not touch them.
    const auto differences =
        std::make_pair(page.Text("EditSauereDifferenz"), page.Text("EditSauereDiffIns"));

    Type(c.volume, c.measured, c.wanted);
    Click();
    ASSERT_EQ(page.boxes, std::vector<testing::ShownBox>{kError});
    EXPECT_EQ(Results(), (std::array<std::string, 6>{differences.first, differences.second, "0",
                                                     "0", "0", "0"}));
    EXPECT_EQ(page.texts_at_box[0].at("EditMilchSaeure80"), "0");
}

// The first three do not parse in German format; in "6.5" the point is no decimal separator. 1e400
// is beyond a double, and 1,7e308 - (-1e308) = 2,7e308 passes the maximum of about 1,797e308
// although both inputs fit.
INSTANTIATE_TEST_SUITE_P(
    Inputs, AcidFailures,
    ::testing::Values(FailureCase{"EmptyVolume", "", "5", "6"},
                      FailureCase{"WordForMeasured", "10", "viel", "6"},
                      FailureCase{"PointInWanted", "10", "5", "6.5"},
                      FailureCase{"WantedBeyondDouble", "10", "5", "1e400"},
                      FailureCase{"DifferenceOverflows", "10", "-1e308", "1,7e308"},
                      FailureCase{"BatchDifferenceOverflows", "10", "-1e308", "1e308"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AcidPage, IncreaseOverflowShowsTheErrorBoxAndWritesNothing) {
    // The batch difference fits a double, but 1,25 ml per gram of it does not.
    Type("1e308", "0", "1,5");
    Click();
    // 1,5 * 1e308 = 1,5e308 fits, but times 1,25 it is 1,875e308, over the maximum of about
    // 1,797e308. 1,5 g/l is under the limit, so no alarm comes first.
    EXPECT_EQ(page.boxes, std::vector<testing::ShownBox>{kError});
    EXPECT_EQ(Results(), (std::array<std::string, 6>{kUnchanged, kUnchanged, "0", "0", "0", "0"}));
}

TEST_F(AcidPage, OverflowAfterTheAlarmShowsBothBoxes) {
    Type("6e307", "0", "2,9");
    Click();
    // 2,9 g/l is over the limit and 2,9 * 6e307 = 1,74e308 still fits, so the alarm opens. Only
    // then does the capped lactic acid overflow, at 2,8 * 6e307 * 1,25 = 2,1e308, which gives the
    // order of the boxes.
    EXPECT_EQ(page.boxes, (std::vector<testing::ShownBox>{kAlarm, kError}));
    EXPECT_EQ(Results(), (std::array<std::string, 6>{kUnchanged, kUnchanged, "0", "0", "0", "0"}));
}

// Called directly, the decrease step lets the failure through and opens no box of its own. It must
// throw before it writes, so that -1e308 * 10 leaves field and state as they were.
TEST_F(AcidPage, DecreaseOverflowReachesTheCaller) {
    page.texts["EditCalziumcarbonat"] = "0";
    werte.SaeureDifferenz = -1e308;
    werte.SaeureAnsatzMenge = 10;
    try {
        SaeureWenigerBerechnen(werte, page, kGerman);
        FAIL() << "no overflow";
    } catch (const OverflowFailure& failure) {
        EXPECT_STREQ(failure.what(), "Gleitkommaüberlauf");
    }
    EXPECT_EQ(page.Text("EditCalziumcarbonat"), "0");
    EXPECT_EQ(werte.Calziumcarbonat, 0);
    EXPECT_TRUE(page.boxes.empty());
}

TEST_F(AcidPage, DecreaseUsesTheUnroundedProductOfTheStateFields) {
    // 0,1 × 3 is not the double 0,3: the carbonate comes from the extended product.
    werte.SaeureDifferenz = -0.1;
    werte.SaeureAnsatzMenge = 3;
    werte.SaeureDiffIns = 12345;  // must not be used
    SaeureWenigerBerechnen(werte, page, kGerman);
    // Rounded once, at the end. Rounding -0,1 * 3 to a double first could change the last bit, and
    // EXPECT_EQ allows no tolerance.
    EXPECT_EQ(werte.Calziumcarbonat,
              RoundToDouble(static_cast<long double>(-0.1) * 3.0L * ParseNumber("0,67", kGerman)));
    EXPECT_EQ(page.Text("EditCalziumcarbonat"), "0,201");
}

}  // namespace
}  // namespace zarnikel
