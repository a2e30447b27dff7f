// The receiver's reading of what a hydrometer sends: the request's framing
// over HTTP and plain TCP, and the JSON of one reading.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "calc/messwerte.h"
#include "empfang/anfrage.h"
#include "empfang/meldung.h"

namespace zarnikel::empfang {
namespace {

using TStand = TAnfrageLeser::TStand;

// °Brix (°Plato alike) of a density, by the published cubic.
double BrixAusDichte(double d) {
    // Horner form of the cubic, so d must be a density near 1 and not a figure in °Oe. Plain water
    // gives almost nothing: at d = 1 the terms sum to -0.0048. At d = 1.05, which is 50 °Oe, the
    // result is about 12.39.
    return ((182.4601 * d - 775.6821) * d + 1262.7794) * d - 669.5622;
}

// One accepted payload and what its reading must hold. Each row sets exactly one of oechsle and
// plato, and the test skips the check whose optional is empty. Rows are filled by position, so a
// new field in the middle shifts the rows of the table.
struct TGut {
    const char* name;
    std::string json;
    // The ID as the reader returns it, not as sent: a number becomes its decimal text, letters
    // come back in lower case (E6E0F4 as e6e0f4), and a stream payload gets one built from its
    // name.
    std::string id, geraet;
    std::optional<double> oechsle;  // exact when the gravity is a density
    std::optional<double> plato;    // otherwise: what the stored °Oe must read back as
    // Expected temperature in °C whatever unit was sent: 68 °F must come back as 20, 293.65 K as
    // 20.5.
    double grad;
    // An empty optional expects an empty one, which holds both when the battery field is absent
    // and when it is sent as null.
    std::optional<double> batterie;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// TGut. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const TGut& f, std::ostream* os) { *os << f.name; }

class GoodPayload : public ::testing::TestWithParam<TGut> {};

// Runs once per row of the table below. The payload is read without an expected token and without
// a given gravity unit, so the unit comes from the payload itself or, when it names none, from the
// size of the value.
TEST_P(GoodPayload, IsReadInTheJournalsUnits) {
    const TGut& f = GetParam();
    const TMeldung m = MeldungLesen(f.json);
    EXPECT_EQ(m.Id, f.id);
    EXPECT_EQ(m.Name, f.geraet);
    // Exact comparison of doubles, on purpose with no tolerance: a converted temperature has to
    // land on the very double that the decimal literal gives, so 64.4 °F must equal 18 and not
    // merely come close.
    EXPECT_EQ(m.Temperatur, f.grad);
    EXPECT_EQ(m.Batterie, f.batterie);
    if (f.oechsle) {
        // Degrees Oechsle are the density's excess over 1 in thousandths: 1.0523 must give 52.3,
        // and 0.98 gives -20. Equality holds only if the conversion rounds to the nearest
        // hundredth instead of keeping the error of the subtraction.
        EXPECT_EQ(m.Mostgewicht, *f.oechsle);
    }
    if (f.plato) {
        EXPECT_EQ(m.Einheit, TSchwereEinheit::Plato);
        // A °Plato value is stored as °Oe, so the check turns the stored figure back into a
        // density and then into °Plato. Rounding to 0.01 °Oe shifts the result by little more than
        // 0.001 °P, so 0.005 leaves room for rounding but not for a wrong formula.
        EXPECT_NEAR(BrixAusDichte(1 + m.Mostgewicht / 1000), *f.plato, 0.005);
    }
    // Stored to 0.01, as the journal stores a converted reading.
    EXPECT_EQ(m.Mostgewicht, AufStellen(m.Mostgewicht, 2));
}

// Without a named unit the value picks the scale: 12.5 is read as °Plato, 1.09 as a density. A
// corr-gravity of 12.4 beside a gravity of 12.5 does not replace it. Numbers too small for a
// double, such as 1e-400, are accepted, in contrast to those too large. The lambda turns the row's
// name into part of the test's name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Geraete, GoodPayload,
    ::testing::Values(
        TGut{"iSpindelHttp",
             R"({"name":"iSpindel001","ID":1234567,"token":"","angle":43.21,"temperature":19.5,)"
             R"("temp_units":"C","battery":3.91,"gravity":1.0523,"interval":900,"RSSI":-63})",
             "1234567",
             "iSpindel001",
             52.3,
             {},
             19.5,
             3.91},
        TGut{"iSpindelPlatoWithoutUnit",
             R"({"name":"Spindel","ID":42,"temperature":21,"battery":4.1,"gravity":12.5})",
             "42",
             "Spindel",
             {},
             12.5,
             21,
             4.1},
        TGut{"GravityMonPlatoFahrenheit",
             R"({"name":"gravmon","ID":"E6E0F4","token":"gravmon","interval":900,"temperature":68,)"
             R"("temp_units":"F","gravity":12.5,"angle":45.34,"battery":3.67,"RSSI":-12,)"
             R"("corr-gravity":12.4,"gravity-unit":"P","run-time":6})",
             "e6e0f4",
             "gravmon",
             {},
             12.5,
             20,
             3.67},
        TGut{"GravityMonKelvinUnitsSpelledOtherwise",
             R"({"name":"gm2","ID":"2e6753","temperature":293.65,"temp_units":"K",)"
             R"("gravity":1.09,"gravity-units":"G"})",
             "2e6753",
             "gm2",
             90,
             {},
             20.5,
             {}},
        TGut{
            "UpperEdges",
            R"({"name":"Rand","ID":1,"temperature":50,"battery":5,"gravity":1.2,"gravity-format":"G"})",
            "1",
            "Rand",
            200,
            {},
            50,
            5.0},
        TGut{"LowerEdges",
             R"({"name":"Rand","ID":0,"temperature":-10,"battery":0,"gravity":0.98,"angle":0})",
             "0",
             "Rand",
             -20,
             {},
             -10,
             0.0},
        // The unit wins over what the value would suggest.
        TGut{"SmallPlatoNamedAsSuch",
             R"({"name":"P","ID":7,"temperature":14.25,"gravity":1.0,"gravity-unit":"P"})",
             "7",
             "P",
             {},
             1.0,
             14.25,
             {}},
        TGut{"EscapesAndUnknownFields",
             "{\"name\":\"Sp\\u00e4tlese \\\"1\\\" \xc3\xa4\",\"ID\":3,\"temperature\":18,"
             "\"gravity\":1.05,\"battery\":null,\"angle\":1e-400,\"RSSI\":-0."
             "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
             "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
             "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
             "00000000000000000000000000000000000000000000001,\"extra\":{\"a\":[1,2,{\"b\":null}],"
             "\"c\":true}}",
             "3",
             "Sp\xc3\xa4tlese \"1\" \xc3\xa4",
             50,
             {},
             18,
             {}},
        // Newer firmware: lower-case "rssi", and "velocity".
        TGut{"LowerCaseRssiWithVelocity",
             R"({"name":"gm-2","ID":"A1B2C3","token":"","interval":900,"temperature":20.1,)"
             R"("temp_units":"C","gravity":1.0412,"angle":38.5,"battery":3.95,"rssi":-71,)"
             R"("run-time":2.1,"velocity":-8.25,"gravity-unit":"G"})",
             "a1b2c3",
             "gm-2",
             41.2,
             {},
             20.1,
             3.95},
        // The custom stream: no ID, so one is made from the name.
        TGut{"StreamCelsiusDensity",
             R"({"name":"Keller 1","temp":18.5,"temp_unit":"C","gravity":1.062,)"
             R"("gravity_unit":"G","battery":4.02})",
             "name-8a6617e36874d9e1",
             "Keller 1",
             62,
             {},
             18.5,
             4.02},
        TGut{"StreamFahrenheitPlato",
             "{\"name\":\"G\xc3\xa4rkeller\",\"temp\":64.4,\"temp_unit\":\"F\",\"gravity\":8.5,"
             "\"gravity_unit\":\"P\",\"battery\":3.7,\"comment\":\"\",\"aux_temp\":12}",
             "name-b647362802480d32",
             "G\xc3\xa4rkeller",
             {},
             8.5,
             18,
             3.7},
        TGut{"StreamNumbersAsText",
             R"({"name":"Bridge","temp":"18.5","temp_unit":"c","gravity":"1.050",)"
             R"("gravity_unit":"g","battery":"4"})",
             "name-8545094bc2096970",
             "Bridge",
             50,
             {},
             18.5,
             4.0},
        // "ID" is no field of the stream; an unknown one is passed over.
        TGut{"StreamWithoutUnitsAndWithAnId",
             R"({"name":"Bridge","ID":99,"temp":"-1e1","gravity":"12.5"})",
             "name-8545094bc2096970",
             "Bridge",
             {},
             12.5,
             -10,
             {}}),
    [](const auto& info) { return info.param.name; });

// One payload that must be refused, with a fragment of the message expected. The fragment is
// matched anywhere in the text, so it can be short, but it should be specific enough not to match
// another refusal.
struct TSchlecht {
    const char* name;
    std::string json;
    std::string grund;  // a part of the German reason
};

void PrintTo(const TSchlecht& f, std::ostream* os) { *os << f.name; }

class BadPayload : public ::testing::TestWithParam<TSchlecht> {};

// A refusal alone is not enough, since a payload may be refused for something other than what the
// row is about; the fragment of the message ties it to the intended rule. An exception of any
// other type leaves the test body and is reported by GoogleTest as a failure.
TEST_P(BadPayload, IsRefusedWithItsReason) {
    const TSchlecht& f = GetParam();
    try {
        MeldungLesen(f.json);
        // Reached only if the call did not throw. By default FAIL records the failure and returns
        // from the test, so it does not end up in the handlers below.
        FAIL() << "accepted";
    } catch (const TFalscherToken&) {
        // Handlers are tried in order, and this one stands first so that a token refusal is told
        // apart even if its type were also a TUngueltig. No token is asked for here, so a token
        // refusal is wrong for every row.
        FAIL() << "refused for its token";
    } catch (const TUngueltig& e) {
        // The whole message is printed on a mismatch, because the fragment alone would not show
        // which rule fired instead.
        EXPECT_NE(std::string(e.what()).find(f.grund), std::string::npos) << e.what();
    }
}

// A valid reading with one field replaced or added.
std::string Mit(const std::string& felder) {
    // The text is put in unchanged before the closing brace, so it must be empty or begin with a
    // comma. Nothing is replaced here; callers that need another value call replace on the result,
    // with a position found in Mit(""), which is valid because both strings share the same
    // beginning.
    return R"({"name":"S","ID":1,"temperature":20,"gravity":1.05)" + felder + "}";
}
// Builds the valid reading with one field missing. It works on the text alone, so feld must be one
// of the four names in the literal, and their values must contain neither a comma nor a closing
// brace.
std::string Ohne(const std::string& feld) {
    std::string json = R"({"name":"S","ID":1,"temperature":20,"gravity":1.05})";
    // The quotes are part of the search, so that a name is matched as a whole key and not as a
    // piece of a longer one.
    const auto pos = json.find("\"" + feld + "\"");
    const auto ende = json.find_first_of(",}", pos);
    // Removes the field and the comma after it, if there is one. For ID that cuts "ID":1, and
    // leaves the name followed directly by temperature.
    json.erase(pos, ende - pos + (json[ende] == ',' ? 1 : 0));
    // The last field has no comma after it, so the one before it is left over. Without gravity the
    // text ends in 20,} and this drops the comma; otherwise the row would fail as invalid JSON and
    // not as a missing field.
    if (json[json.size() - 2] == ',') json.erase(json.size() - 2, 1);
    return json;
}

// Limits are probed one small step outside: density 0.98 to 1.2, °Plato -5 to 40, temperature -10
// to 50 °C, battery 0 to 5 V. Limits apply after conversion: 122.02 °F is (122.02 - 32) / 1.8 =
// 50.01 °C. Overflow is judged by value and not by exponent, so 0.001e400 and 400 nines are both
// refused. Byte positions in messages count from 1: the raw tab is at index 10 and is reported as
// byte 11.
INSTANTIATE_TEST_SUITE_P(
    Geraete, BadPayload,
    ::testing::Values(
        TSchlecht{"NotJson", "hallo", "kein JSON-Objekt"},
        TSchlecht{"Array", "[1,2]", "kein JSON-Objekt"},
        TSchlecht{"Truncated", R"({"name":"S","ID":1,"temperature":20,"gra)",
                  "bricht vorzeitig ab"},
        TSchlecht{"TrailingBytes", Mit("") + " x", "weitere Zeichen"},
        TSchlecht{"NaN", R"({"name":"S","ID":1,"temperature":NaN,"gravity":1.05})",
                  "kein gültiges JSON"},
        TSchlecht{"Infinity", R"({"name":"S","ID":1,"temperature":20,"gravity":Infinity})",
                  "kein gültiges JSON"},
        TSchlecht{"BeyondDouble", R"({"name":"S","ID":1,"temperature":1e999,"gravity":1.05})",
                  "„temperature“ ist keine endliche Zahl"},
        TSchlecht{"BeyondDoubleWithoutExponent",
                  R"({"name":"S","ID":1,"temperature":20,"gravity":1.05,"interval":)" +
                      std::string(400, '9') + "}",
                  "„interval“ ist keine endliche Zahl"},
        TSchlecht{"BeyondDoubleSmallMantissa",
                  R"({"name":"S","ID":1,"temperature":20,"gravity":0.001e400})",
                  "„gravity“ ist keine endliche Zahl"},
        TSchlecht{"LeadingZero", R"({"name":"S","ID":01,"temperature":20,"gravity":1.05})",
                  "kein gültiges JSON"},
        TSchlecht{"TrailingComma", R"({"name":"S","ID":1,"temperature":20,"gravity":1.05,})",
                  "kein gültiges JSON"},
        TSchlecht{"GravityAsText", R"({"name":"S","ID":1,"temperature":20,"gravity":"1.050"})",
                  "„gravity“ ist keine Zahl"},
        TSchlecht{"BatteryAsText", Mit(R"(,"battery":"3.9")"), "„battery“ ist keine Zahl"},
        TSchlecht{"NameAsNumber", R"({"name":5,"ID":1,"temperature":20,"gravity":1.05})",
                  "„name“ ist kein Text"},
        TSchlecht{"MissingName", Ohne("name"), "„name“ fehlt"},
        TSchlecht{"MissingId", Ohne("ID"), "„ID“ fehlt"},
        TSchlecht{"MissingTemperature", Ohne("temperature"), "„temperature“ fehlt"},
        TSchlecht{"MissingGravity", Ohne("gravity"), "„gravity“ fehlt"},
        TSchlecht{"BlankName", R"({"name":"  ","ID":1,"temperature":20,"gravity":1.05})", "leer"},
        TSchlecht{
            "LongName",
            R"({"name":")" + std::string(65, 'a') + R"(","ID":1,"temperature":20,"gravity":1.05})",
            "länger als 64"},
        TSchlecht{"ControlInName", R"({"name":"a\u0007b","ID":1,"temperature":20,"gravity":1.05})",
                  "Steuerzeichen"},
        TSchlecht{"BadUtf8",
                  "{\"name\":\"a\xc3\x28\",\"ID\":1,\"temperature\":20,\"gravity\":1.05}", "UTF-8"},
        TSchlecht{"Overlong",
                  "{\"name\":\"a\xc0\xaf\",\"ID\":1,\"temperature\":20,\"gravity\":1.05}", "UTF-8"},
        TSchlecht{"LoneSurrogate", R"({"name":"a\ud800","ID":1,"temperature":20,"gravity":1.05})",
                  "kein gültiges JSON"},
        TSchlecht{"NegativeId", R"({"name":"S","ID":-1,"temperature":20,"gravity":1.05})",
                  "ganze Zahl"},
        TSchlecht{"FractionalId", R"({"name":"S","ID":1.5,"temperature":20,"gravity":1.05})",
                  "ganze Zahl"},
        TSchlecht{"IdWithSlash", R"({"name":"S","ID":"a/b","temperature":20,"gravity":1.05})",
                  "„ID“ ist kein Text"},
        TSchlecht{"DensityAbove",
                  Mit(R"(,"gravity-unit":"G")").replace(Mit("").find("1.05"), 4, "1.2001"),
                  "Dichte 1,2001 liegt außerhalb"},
        TSchlecht{"DensityBelow",
                  R"({"name":"S","ID":1,"temperature":20,"gravity":0.9799,"gravity-unit":"G"})",
                  "Dichte 0,9799 liegt außerhalb"},
        TSchlecht{"PlatoAbove",
                  R"({"name":"S","ID":1,"temperature":20,"gravity":40.01,"gravity-unit":"P"})",
                  "Plato 40,01 °P liegt außerhalb"},
        TSchlecht{"PlatoBelow",
                  R"({"name":"S","ID":1,"temperature":20,"gravity":-5.01,"gravity-unit":"P"})",
                  "Plato -5,01 °P liegt außerhalb"},
        TSchlecht{"GravityNeitherScale", R"({"name":"S","ID":1,"temperature":20,"gravity":50})",
                  "weder als Dichte"},
        TSchlecht{"UnitUnknown", Mit(R"(,"gravity-unit":"Brix")"), "weder G noch P"},
        TSchlecht{"UnitsDisagree", Mit(R"(,"gravity-unit":"G","gravity-format":"P")"),
                  "widersprechen sich"},
        TSchlecht{"CorrectedGravityOut", Mit(R"(,"corr-gravity":1.3)"),
                  "Dichte 1,3 liegt außerhalb"},
        TSchlecht{"TemperatureAbove", R"({"name":"S","ID":1,"temperature":50.01,"gravity":1.05})",
                  "Temperatur 50,01 °C liegt außerhalb"},
        TSchlecht{"TemperatureBelow", R"({"name":"S","ID":1,"temperature":-10.01,"gravity":1.05})",
                  "Temperatur -10,01 °C liegt außerhalb"},
        TSchlecht{"FahrenheitAbove",
                  Mit(R"(,"temp_units":"F")").replace(Mit("").find("20"), 2, "122.02"),
                  "Temperatur 50,01 °C liegt außerhalb"},
        TSchlecht{"TemperatureUnitUnknown", Mit(R"(,"temp_units":"R")"), "weder C, F noch K"},
        TSchlecht{"BatteryAbove", Mit(R"(,"battery":5.01)"),
                  "Batteriespannung 5,01 V liegt außerhalb"},
        TSchlecht{"BatteryBelow", Mit(R"(,"battery":-0.01)"),
                  "Batteriespannung -0,01 V liegt außerhalb"},
        TSchlecht{"AngleAbove", Mit(R"(,"angle":180.5)"), "Winkel"},
        TSchlecht{"RssiPositive", Mit(R"(,"RSSI":5)"), "Funkpegel"},
        TSchlecht{"Duplicate",
                  R"({"name":"S","ID":1,"temperature":20,"gravity":1.05,"gravity":1.06})",
                  "„gravity“ kommt doppelt vor"},
        TSchlecht{"TooDeep", Mit(R"(,"x":[[[[[[[[[1]]]]]]]]])"), "zu tief verschachtelt"},
        TSchlecht{"TokenAsNumber", Mit(R"(,"token":5)"), "„token“ ist kein Text"},
        TSchlecht{"Empty", "", "kein JSON-Objekt"},
        TSchlecht{"ByteOrderMark", "\xef\xbb\xbf" + Mit(""), "kein JSON-Objekt"},
        TSchlecht{"TruncatedInLiteral", R"({"name":"S","ID":1,"temperature":20,"x":tru)",
                  "bricht vorzeitig ab"},
        TSchlecht{"SecondObject", Mit("") + "{}", "weitere Zeichen"},
        TSchlecht{"RawControlInString",
                  "{\"name\":\"a\tb\",\"ID\":1,\"temperature\":20,\"gravity\":1.05}",
                  "kein gültiges JSON (bei Byte 11)"},
        // A number beyond the double range is refused wherever it stands.
        TSchlecht{"BeyondDoubleInUnknownField", Mit(R"(,"extra":[1,{"a":-1e999}])"),
                  "„extra“ ist keine endliche Zahl"},
        TSchlecht{"DeepestNestingPlusOne", Mit(R"(,"x":[[[[[[[[{"a":1}]]]]]]]])"),
                  "zu tief verschachtelt"},
        TSchlecht{"DuplicateOfLowerCaseRssi", Mit(R"(,"RSSI":-60,"rssi":-61)"),
                  "„RSSI“ kommt doppelt vor (auch als „rssi“)"},
        TSchlecht{"LowerCaseRssiPositive", Mit(R"(,"rssi":1)"), "Funkpegel 1 dBm liegt außerhalb"},
        // The custom stream.
        TSchlecht{"StreamMissingGravity", R"({"name":"S","temp":20})", "„gravity“ fehlt"},
        TSchlecht{"StreamMissingName", R"({"temp":20,"gravity":1.05})", "„name“ fehlt"},
        TSchlecht{"StreamTemperatureUnitUnknown",
                  R"({"name":"S","temp":20,"temp_unit":"R","gravity":1.05})",
                  "„temp_unit“ ist weder C, F noch K"},
        TSchlecht{"StreamGravityUnitUnknown",
                  R"({"name":"S","temp":20,"gravity":1.05,"gravity_unit":"SG%"})",
                  "„gravity_unit“ ist weder G noch P"},
        TSchlecht{"StreamFahrenheitAbove",
                  R"({"name":"S","temp":"122.02","temp_unit":"F","gravity":1.05})",
                  "Temperatur 50,01 °C liegt außerhalb"},
        TSchlecht{"StreamBatteryAbove", R"({"name":"S","temp":20,"gravity":1.05,"battery":"5.5"})",
                  "Batteriespannung 5,5 V liegt außerhalb"},
        TSchlecht{"StreamPlatoAbove", R"({"name":"S","temp":20,"gravity":"41","gravity_unit":"P"})",
                  "Plato 41 °P liegt außerhalb"}),
    [](const auto& info) { return info.param.name; });

// The accepted side of the length limit; the table above refuses the same payload with 65 letters.
TEST(Payload, NameOfSixtyFourBytesIsTaken) {
    const std::string name(64, 'a');
    EXPECT_EQ(
        MeldungLesen(R"({"name":")" + name + R"(","ID":1,"temperature":20,"gravity":1.05})").Name,
        name);
}

// With a token expected, each way of not matching it has to give the token refusal: another word,
// a mere prefix, a longer text, an empty one, a missing field and a number. The number shows the
// difference from a call without an expected token, where the same payload is refused as a field
// that is not text.
TEST(Payload, TokenIsCheckedBeforeAnythingElse) {
    const std::string gut = Mit(R"(,"token":"geheim")");
    // The accepted token is handed back in the reading, although it is kept out of the stored
    // JSON.
    EXPECT_EQ(MeldungLesen(gut, "geheim").Token, "geheim");
    // The last element is wrapped in std::string because a braced list in a range-for needs one
    // common element type, and Mit returns std::string.
    for (const std::string& json :
         {Mit(R"(,"token":"falsch")"), Mit(R"(,"token":"gehei")"), Mit(R"(,"token":"geheimX")"),
          Mit(R"(,"token":"")"), Mit(""), Mit(R"(,"token":5)"),
          // Wrong token and a missing field: the token is what is said.
          std::string(R"({"name":"S","ID":1,"token":"falsch"})")}) {
        EXPECT_THROW(MeldungLesen(json, "geheim"), TFalscherToken) << json;
    }
    // Without a token asked for, whatever a device carries is fine.
    EXPECT_NO_THROW(MeldungLesen(Mit(R"(,"token":"irgendwas")")));
}

// Levels are counted below the outer object: seven arrays and the inner object make eight. One
// array more is refused in the table above, so the two tests together fix the limit.
TEST(Payload, EightLevelsOfNestingAreTaken) {
    EXPECT_NO_THROW(MeldungLesen(Mit(R"(,"x":[[[[[[[{"a":1}]]]]]]])")));
}

// Each row lists angle, interval, signal level and velocity in that order; an empty optional means
// the field must stay unset. A velocity outside its range or of the wrong type is dropped and the
// reading still taken, whereas a bad angle or RSSI refuses the whole payload. A null field counts
// as absent, so "rssi":null beside "RSSI":-50 is no duplicate.
TEST(Payload, DeviceFiguresOfEachFirmwareAreKept) {
    const struct {
        const char* name;
        std::string json;
        std::optional<double> winkel, intervall, rssi, geschwindigkeit;
    } faelle[] = {
        {"upper-case RSSI", Mit(R"(,"angle":43.2,"interval":900,"RSSI":-63)"), 43.2, 900, -63, {}},
        {"lower-case rssi and velocity",
         Mit(R"(,"rssi":-71,"velocity":-8.25)"),
         {},
         {},
         -71,
         -8.25},
        {"velocity at its edge", Mit(R"(,"velocity":1000)"), {}, {}, {}, 1000},
        // Not needed for the reading, so passed over as an unknown field is.
        {"velocity beyond plausible", Mit(R"(,"velocity":1000.5)"), {}, {}, {}, {}},
        {"velocity as text", Mit(R"(,"velocity":"-8.25")"), {}, {}, {}, {}},
        {"velocity nested", Mit(R"(,"velocity":{"sg":-8})"), {}, {}, {}, {}},
        {"null fields", Mit(R"(,"angle":null,"rssi":null,"RSSI":-50)"), {}, {}, -50, {}},
    };
    for (const auto& f : faelle) {
        // An exception here ends the test at once, so a row that is wrongly refused also hides the
        // rows after it.
        const TMeldung m = MeldungLesen(f.json);
        EXPECT_EQ(m.Winkel, f.winkel) << f.name;
        EXPECT_EQ(m.Intervall, f.intervall) << f.name;
        EXPECT_EQ(m.Rssi, f.rssi) << f.name;
        EXPECT_EQ(m.Geschwindigkeit, f.geschwindigkeit) << f.name;
    }
}

// A stream sender's number as text: all of it one JSON number, or refused.
TEST(Payload, StreamNumberAsTextIsTakenOnlyWhole) {
    // The rows follow the JSON number grammar, which is stricter than the usual conversion
    // functions: those would skip the leading blank, accept a plus sign or stop quietly at the
    // comma in 18,5. The row 1e999 is well formed and too large, hence its different message.
    const struct {
        const char* text;
        std::optional<double> grad;  // none: refused
        const char* grund;
    } faelle[] = {
        {"18.5", 18.5, ""},
        {"-0.5", -0.5, ""},
        {"1.85e1", 18.5, ""},
        {" 18.5", {}, "„temp“ ist keine Zahl"},
        {"18.5 ", {}, "„temp“ ist keine Zahl"},
        {"18,5", {}, "„temp“ ist keine Zahl"},
        {"+18.5", {}, "„temp“ ist keine Zahl"},
        {"018.5", {}, "„temp“ ist keine Zahl"},
        {"18.", {}, "„temp“ ist keine Zahl"},
        {"0x12", {}, "„temp“ ist keine Zahl"},
        {"18 5", {}, "„temp“ ist keine Zahl"},
        {"", {}, "„temp“ ist keine Zahl"},
        {"nan", {}, "„temp“ ist keine Zahl"},
        {"1e999", {}, "„temp“ ist keine endliche Zahl"},
    };
    for (const auto& f : faelle) {
        // Only temp is sent as text; gravity stays a plain number, so a refusal can come from no
        // other field. The temp key is also what marks the payload as a stream, where numbers in
        // quotes are allowed.
        const std::string json =
            std::string(R"({"name":"S","gravity":1.05,"temp":")") + f.text + "\"}";
        if (f.grad) {
            EXPECT_EQ(MeldungLesen(json).Temperatur, *f.grad) << f.text;
            continue;
        }
        try {
            MeldungLesen(json);
            // ADD_FAILURE does not leave the test, so the remaining rows still run after one was
            // wrongly accepted.
            ADD_FAILURE() << f.text << " accepted";
        } catch (const TUngueltig& e) {
            EXPECT_NE(std::string(e.what()).find(f.grund), std::string::npos)
                << f.text << ": " << e.what();
        }
    }
}

// The first two payloads share nothing but the name, and their IDs must agree, or one device would
// turn into several as its readings change. The third differs only in the case of a letter and
// must get another ID, so the name may not be folded to lower case first.
TEST(Payload, StreamIdIsTheSameForTheSameNameAlone) {
    const TMeldung a = MeldungLesen(R"({"name":"Keller","temp":20,"gravity":1.05})");
    const TMeldung b = MeldungLesen(R"({"name":"Keller","temp":12,"gravity":8,"battery":3})");
    const TMeldung c = MeldungLesen(R"({"name":"keller","temp":20,"gravity":1.05})");
    EXPECT_EQ(a.Id, b.Id);
    EXPECT_NE(a.Id, c.Id);
    // Within what a chip's text ID may be, for the longest name too.
    const TMeldung d =
        MeldungLesen(R"({"name":")" + std::string(64, 'x') + R"(","temp":20,"gravity":1.05})");
    for (const TMeldung* m : {&a, &d}) {
        // The IDs expected in the table of good payloads are the prefix name- and 16 hex digits,
        // 21 characters, whatever the length of the name. The name of 64 letters checks that the
        // ID does not grow with it.
        EXPECT_LE(m->Id.size(), 32u);
        // Tests the set of characters only, not their order; the exact form is fixed by the IDs in
        // the table of good payloads.
        EXPECT_EQ(m->Id.find_first_not_of("name-0123456789abcdef"), std::string::npos) << m->Id;
    }
}

// --- what is stored

// Every field a caller reads, the token aside.
void GleichGelesen(const TMeldung& a, const TMeldung& b, const std::string& fall) {
    // Doubles are compared exactly, so the stored JSON has to write numbers with enough digits to
    // read back as the same double. A new field of TMeldung has to be added here as well, or its
    // loss in storage would go unnoticed.
    EXPECT_EQ(a.Id, b.Id) << fall;
    EXPECT_EQ(a.Name, b.Name) << fall;
    EXPECT_EQ(a.Schwere, b.Schwere) << fall;
    EXPECT_EQ(a.Einheit, b.Einheit) << fall;
    // These two flags record how the unit was arrived at, so the stored JSON must not name a unit
    // that the sender left out: the value would stay the same and the flag would change.
    EXPECT_EQ(a.EinheitGenannt, b.EinheitGenannt) << fall;
    EXPECT_EQ(a.EinheitEindeutig, b.EinheitEindeutig) << fall;
    EXPECT_EQ(a.Mostgewicht, b.Mostgewicht) << fall;
    EXPECT_EQ(a.Temperatur, b.Temperatur) << fall;
    EXPECT_EQ(a.Batterie, b.Batterie) << fall;
    EXPECT_EQ(a.Winkel, b.Winkel) << fall;
    EXPECT_EQ(a.Intervall, b.Intervall) << fall;
    EXPECT_EQ(a.Rssi, b.Rssi) << fall;
    EXPECT_EQ(a.Geschwindigkeit, b.Geschwindigkeit) << fall;
    // Comparing the raw JSON too demands that writing is stable: reading the stored text and
    // writing it again must give the same bytes.
    EXPECT_EQ(a.Roh, b.Roh) << fall;
}

// Sends each payload with a token, takes the JSON kept in Roh and reads that again. The second
// reading must equal the first in everything but the token, and the token must not appear in the
// stored text.
TEST(Stored, RawJsonReadsBackToTheSameReadingWithoutTheToken) {
    // An unusual text, so that finding it in the stored JSON can only mean that the token was
    // written there.
    const std::string token = "Kellergeheimnis-7f3a";
    // Ends with a comma because it is set between two fields of the payload and not at the end.
    const std::string mitToken = R"("token":")" + token + R"(",)";
    // The last row aims at the longest possible output: a name of 64 backslashes that doubles when
    // escaped, an ID of 32 characters, and values such as 1.0000000000000002, the next double
    // above 1, which need up to 17 digits. The others cover both shapes, each temperature unit,
    // units in other spellings and numbers sent as text.
    const struct {
        const char* name;
        std::string json;
    } faelle[] = {
        {"classic density",
         R"({"name":"iSpindel001","ID":1234567,)" + mitToken +
             R"("angle":43.21,"temperature":19.5,"temp_units":"C","battery":3.91,)"
             R"("gravity":1.0523,"interval":900,"RSSI":-63,"extra":[1,2]})"},
        {"classic °Plato in °F",
         R"({"name":"gravmon","ID":"E6E0F4",)" + mitToken +
             R"("interval":900,"temperature":68.3,"temp_units":"f","gravity":12.5,)"
             R"("angle":45.34,"battery":3.67,"RSSI":-12,"corr-gravity":12.4,)"
             R"("gravity-format":"plato","run-time":6})"},
        {"classic in K, no unit for gravity",
         R"({"name":"gm2","ID":"2e6753",)" + mitToken +
             R"("temperature":293.65,"temp_units":"K","gravity":1.09})"},
        {"lower-case rssi with velocity",
         R"({"name":"gm-2","ID":"a1b2c3",)" + mitToken +
             R"("temperature":20.1,"gravity":1.0412,"rssi":-71,"velocity":-8.25})"},
        {"stream °C and G",
         R"({"name":"Keller 1",)" + mitToken +
             R"("temp":18.5,"temp_unit":"C","gravity":1.062,"gravity_unit":"G","battery":4.02})"},
        {"stream °F and P as text",
         R"({"name":"Bridge",)" + mitToken +
             R"("temp":"64.4","temp_unit":"F","gravity":"8.5","gravity_unit":"P","battery":"3.7"})"},
        {"stream without units", R"({"name":"Bridge",)" + mitToken + R"("temp":0.1,"gravity":1})"},
        // 64 backslashes, each written out as two.
        {"longest name, every field",
         R"({"name":")" + std::string(128, '\\') + R"(","ID":"abcdefghijklmnopqrstuvwxyz012345",)" +
             mitToken +
             R"("temperature":-9.999999999999999,"temp_units":"C","gravity":1.0000000000000002,)"
             R"("gravity-unit":"G","battery":4.999999999999999,"angle":179.99999999999997,)"
             R"("interval":604799.9999999999,"RSSI":-199.99999999999997,)"
             R"("velocity":-999.9999999999999})"},
    };
    for (const auto& f : faelle) {
        // Every payload is read with no unit given, then as density, then as °Plato.
        for (const auto einheit :
             {std::optional<TSchwereEinheit>(), std::optional(TSchwereEinheit::Dichte),
              std::optional(TSchwereEinheit::Plato)}) {
            // The unit appears as the number of its enumerator, which is enough to tell the three
            // runs of a payload apart in a failure.
            const std::string fall = std::string(f.name) + " in unit " +
                                     (einheit ? std::to_string(int(*einheit)) : "none");
            TMeldung gesandt;
            try {
                // A combination refused here has no stored form, so there is nothing to compare
                // and the loop goes on with the next unit.
                gesandt = MeldungLesen(f.json, token, einheit);
            } catch (const TUngueltig&) {
                continue;  // a density in °Plato, where the unit is not named
            }
            EXPECT_EQ(gesandt.Token, token) << fall;
            // An upper bound on what a caller has to store for one reading; the last row comes
            // closest to it.
            EXPECT_LT(gesandt.Roh.size(), 2048u) << fall;
            // Searches the whole text and not just for a token field, so a token copied into
            // another place would be found too.
            EXPECT_EQ(gesandt.Roh.find(token), std::string::npos) << fall << ": " << gesandt.Roh;
            // No token field at all: a receiver that asks for one refuses it as missing.
            try {
                // The stored text is offered to a receiver that demands the token. It has to be
                // refused, and the handler below compares the complete message, which tells a
                // missing field from an empty or wrong one.
                MeldungLesen(gesandt.Roh, token, einheit);
                ADD_FAILURE() << fall << ": token taken";
            } catch (const TFalscherToken& e) {
                EXPECT_STREQ(e.what(), "Der Token fehlt.") << fall;
            }
            // No token is asked for this time, but the same unit is passed again: a payload that
            // named none has none in its stored form either, so reading it with another setting
            // could give another scale.
            const TMeldung gespeichert = MeldungLesen(gesandt.Roh, {}, einheit);
            GleichGelesen(gespeichert, gesandt, fall);
            EXPECT_EQ(gespeichert.Token, std::nullopt) << fall;
        }
    }
}

// Pins the exact bytes, which the round trip above would not notice changing. Fields come out in a
// fixed order and not as sent, units shrink to one capital letter, numbers sent as text become
// numbers, and token and comment are gone. Values are kept in the sender's unit: 64.4 °F is stored
// as 64.4 and not as 18.
TEST(Stored, RawJsonIsCompactInTheShapeSent) {
    EXPECT_EQ(
        MeldungLesen(R"({ "name" : "Bridge", "token" : "x", "temp" : "64.4", "temp_unit" : "f",)"
                     R"( "gravity" : "8.5", "gravity_unit" : "plato", "comment" : "hallo" })")
            .Roh,
        R"({"name":"Bridge","gravity":8.5,"gravity_unit":"P","temp":64.4,"temp_unit":"F"})");
    // The classic shape keeps its own key names. The lower-case rssi is written as RSSI, whole
    // numbers of measured values get a decimal point (20 becomes 20.0), while the ID stays the
    // integer 7. Fields that the reading does not use, here run-time and corr-gravity, are left
    // out.
    EXPECT_EQ(MeldungLesen(R"({"name":"a","ID":7,"temperature":20,"gravity":1.05,"rssi":-70,)"
                           R"("run-time":3,"corr-gravity":1.04})")
                  .Roh,
              R"({"name":"a","ID":7,"gravity":1.05,"temperature":20.0,"RSSI":-70.0})");
}

// --- names shown

TEST(Names, ControlAndBidirectionalCharactersAreShownSafely) {
    const struct {
        const char* name;
        std::string roh, log, anzeige;
    } faelle[] = {
        {"plain", "Keller 1", "Keller 1", "Keller 1"},
        {"umlauts and emoji with joiner", "G\xc3\xa4r \xf0\x9f\x8d\x8e\xe2\x80\x8d!",
         "G\xc3\xa4r \xf0\x9f\x8d\x8e\xe2\x80\x8d!", "G\xc3\xa4r \xf0\x9f\x8d\x8e\xe2\x80\x8d!"},
        {"bell", "a\x07z", "a\\u{0007}z", "a\xef\xbf\xbdz"},
        {"line end", "a\r\nz", "a\\u{000D}\\u{000A}z", "a\xef\xbf\xbd\xef\xbf\xbdz"},
        {"terminal escape", "\x1b[31mrot", "\\u{001B}[31mrot", "\xef\xbf\xbd[31mrot"},
        {"DEL", "a\x7fz", "a\\u{007F}z", "a\xef\xbf\xbdz"},
        {"C1 next line", "a\xc2\x85z", "a\\u{0085}z", "a\xef\xbf\xbdz"},
        {"right-to-left override", "a\xe2\x80\xaegnp.exe", "a\\u{202E}gnp.exe",
         "a\xef\xbf\xbdgnp.exe"},
        {"left-to-right embedding", "\xe2\x80\xaaz", "\\u{202A}z", "\xef\xbf\xbdz"},
        {"isolates", "\xe2\x81\xa6z\xe2\x81\xa9", "\\u{2066}z\\u{2069}",
         "\xef\xbf\xbdz\xef\xbf\xbd"},
        {"marks", "\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\u{200E}\\u{200F}\\u{061C}",
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"line separator", "a\xe2\x80\xa8z", "a\\u{2028}z", "a\xef\xbf\xbdz"},
        // Neighbours of the ranges stay: narrow no-break space, U+206A.
        {"neighbours", "a\xe2\x80\xaf\xe2\x81\xaaz", "a\xe2\x80\xaf\xe2\x81\xaaz",
         "a\xe2\x80\xaf\xe2\x81\xaaz"},
        // A name that spells an escape cannot pass for one in the log.
        {"backslash", "a\\u{202E}", "a\\\\u{202E}", "a\\u{202E}"},
        {"not UTF-8", "a\xff\xe2\x80z", "a\xef\xbf\xbd\xef\xbf\xbdz", "a\xef\xbf\xbd\xef\xbf\xbdz"},
        {"empty", "", "", ""},
    };
    // Both functions get the name as decoded text, so the JSON escapes have been resolved before
    // they see it.
    for (const auto& f : faelle) {
        EXPECT_EQ(NameFuerLog(f.roh), f.log) << f.name;
        EXPECT_EQ(NameFuerAnzeige(f.roh), f.anzeige) << f.name;
    }
    // The reader takes such a name, and it is these that show it.
    EXPECT_EQ(
        NameFuerLog(
            MeldungLesen(R"({"name":"a\u202Eb","ID":1,"temperature":20,"gravity":1.05})").Name),
        "a\\u{202E}b");
}

// --- framing

std::string Http(const std::string& koerper, const std::string& kopf = "") {
    // Any extra header text must consist of whole lines, each with its own line end, since it goes
    // directly before Content-Length. The length is the body's size in bytes, so the request is
    // consistent for any body.
    return "POST /api/v1/json HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
           kopf + "Content-Length: " + std::to_string(koerper.size()) + "\r\n\r\n" + koerper;
}

// The braces inside the name are there on purpose. A reader that counted braces without minding
// strings would see the object closed at the } after the a, ten bytes in.
const std::string kJson = R"({"name":"a}b{","ID":1,"temperature":20,"gravity":1.05})";

// All at once and byte by byte, as a slow network delivers it.
void LiestGleich(const std::string& bytes, TAnfrageLeser::TArt art, const std::string& koerper) {
    // Returns void because the ASSERT macros leave the function with a plain return. That ends
    // only this helper; the calling test carries on.
    TAnfrageLeser ganz;
    ASSERT_EQ(ganz.Hinzu(bytes), TStand::Fertig) << ganz.Grund();
    EXPECT_EQ(ganz.Art(), art);
    EXPECT_EQ(ganz.Koerper(), koerper);
    TAnfrageLeser einzeln;
    // Every byte but the last must leave the reader waiting, which shows that it does not finish
    // early, not even at the brace inside the name. The bytes must not be empty, as the last one
    // is taken off separately below.
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        ASSERT_EQ(einzeln.Hinzu(bytes.substr(i, 1)), TStand::Weiter) << i;
    ASSERT_EQ(einzeln.Hinzu(bytes.substr(bytes.size() - 1)), TStand::Fertig);
    EXPECT_EQ(einzeln.Koerper(), koerper);
}

TEST(Framing, HttpPostIsReadToItsContentLength) {
    LiestGleich(Http(kJson), TAnfrageLeser::TArt::Http, kJson);
    // Bare line ends and bytes beyond the body, which are not looked at.
    TAnfrageLeser leser;
    // Also checks that the header name is matched in any case and that HTTP/1.0 is accepted. The
    // length of 2 cuts the body after {} although more bytes have come in the same call.
    EXPECT_EQ(leser.Hinzu("POST / HTTP/1.0\ncontent-length: 2\n\n{}{\"x\""), TStand::Fertig);
    EXPECT_EQ(leser.Koerper(), "{}");
}

TEST(Framing, TcpPayloadEndsWithItsObject) {
    // A brace inside a string does not end it.
    LiestGleich(kJson, TAnfrageLeser::TArt::Tcp, kJson);
    TAnfrageLeser leser;
    // Line ends before the object are skipped and the one after it is not part of the body, so the
    // JSON comes out exactly as it was written.
    EXPECT_EQ(leser.Hinzu("\r\n" + kJson + "\n"), TStand::Fertig);
    EXPECT_EQ(leser.Koerper(), kJson);
}

// A JSON object of exactly `laenge` bytes, padded with blanks.
std::string Gepolstert(std::size_t laenge) {
    std::string json = kJson;
    // The blanks go in right after the opening brace, where JSON allows whitespace, so the object
    // stays readable at any size. laenge must be at least the 54 bytes of kJson, because the
    // subtraction is unsigned.
    json.insert(1, laenge - json.size(), ' ');
    return json;
}

// Each limit is tested with a request that just fits and one that is a byte longer. The builders
// aim at an exact total size, so a change to the text in Http carries over by itself.
TEST(Framing, LimitsAtTheirEdges) {
    struct TFall {
        const char* name;
        std::string bytes;
        TStand stand;
        int status;
    };
    const auto mitKopf = [](std::size_t kopf) {
        // Size of the header with an empty fill line: the whole request less its body. Filling up
        // with kopf - rest letters makes the header exactly kopf bytes, including the blank line
        // that ends it.
        const std::size_t rest = Http(kJson, "X-Fill: \r\n").size() - kJson.size();
        return Http(kJson, "X-Fill: " + std::string(kopf - rest, 'x') + "\r\n");
    };
    const auto mitGesamt = [](std::size_t gesamt) {
        // The header holds the body's length, five digits here.
        const std::size_t kopf = Http("").size() - 1 + 5;
        return Http(Gepolstert(gesamt - kopf));
    };
    // The status is 0 as long as nothing is wrong, 431 for a header that is too large and 413 for
    // a request that is. The length of 23 digits fits no 64-bit integer and must still count as
    // too big and not as malformed, before a byte of the body has come. A TCP payload has no
    // header, so the whole limit goes to its object.
    const TFall faelle[] = {
        {"header of 8 KiB", mitKopf(kMaxKopf), TStand::Fertig, 0},
        {"header one byte over", mitKopf(kMaxKopf + 1), TStand::Fehler, 431},
        {"request of 16 KiB", mitGesamt(kMaxAnfrage), TStand::Fertig, 0},
        {"request one byte over", mitGesamt(kMaxAnfrage + 1), TStand::Fehler, 413},
        {"TCP line of 16 KiB", Gepolstert(kMaxAnfrage), TStand::Fertig, 0},
        {"TCP line one byte over", Gepolstert(kMaxAnfrage + 1), TStand::Fehler, 413},
        {"TCP line without end", "{" + std::string(kMaxAnfrage, ' '), TStand::Fehler, 413},
        {"Content-Length alone too big",
         "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", TStand::Fehler, 413},
    };
    for (const TFall& f : faelle) {
        TAnfrageLeser leser;
        EXPECT_EQ(leser.Hinzu(f.bytes), f.stand) << f.name << ": " << leser.Grund();
        EXPECT_EQ(leser.Status(), f.status) << f.name;
        if (f.stand == TStand::Fertig) {
            // Fitting the limit is not enough: the body handed out must still be a complete
            // reading, which a reader dropping bytes at the edge would break.
            EXPECT_NO_THROW(MeldungLesen(leser.Koerper())) << f.name;
        }
    }
    // The header's size alone decides, before the rest has come.
    TAnfrageLeser leser;
    // No line end follows the long value, so the header is never finished. The reader has to
    // refuse it on size and must not go on collecting while it waits for the blank line.
    EXPECT_EQ(leser.Hinzu("POST / HTTP/1.1\r\nX: " + std::string(kMaxKopf, 'x')), TStand::Fehler);
    EXPECT_EQ(leser.Status(), 431);
}

TEST(Framing, RequestsThatAreNoReadingAreRefusedWithTheirStatus) {
    // The status tells the cases apart: 405 for another method, 411 without a length, 501 for a
    // transfer coding, 400 for what cannot be understood. Two lengths that differ are refused
    // instead of picking one, as the end of the body would be in doubt. The first bytes decide
    // between HTTP and JSON, and a method in lower case is neither.
    const struct {
        const char* name;
        std::string bytes;
        int status;
        const char* grund;
    } faelle[] = {
        {"GET", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", 405, "nur POST"},
        {"no length", "POST / HTTP/1.1\r\nHost: x\r\n\r\n{}", 411, "Content-Length fehlt"},
        {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
         501, "Transfer-Encoding"},
        {"length not a number", "POST / HTTP/1.1\r\nContent-Length: 2x\r\n\r\n{}", 400,
         "Content-Length"},
        {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}", 400,
         "Content-Length"},
        {"no HTTP version", "POST /\r\nContent-Length: 2\r\n\r\n{}", 400, "keine HTTP-Anfrage"},
        {"header without colon", "POST / HTTP/1.1\r\nKaputt\r\n\r\n", 400, "Doppelpunkt"},
        {"TLS", "\x16\x03\x01\x02\x00", 400, "weder HTTP noch JSON"},
        {"lower-case method", "post / HTTP/1.1\r\n\r\n", 400, "weder HTTP noch JSON"},
    };
    for (const auto& f : faelle) {
        TAnfrageLeser leser;
        // Each row is given in one call, and that call alone must reach the decision, without a
        // call to Ende.
        EXPECT_EQ(leser.Hinzu(f.bytes), TStand::Fehler) << f.name;
        EXPECT_EQ(leser.Status(), f.status) << f.name;
        EXPECT_NE(leser.Grund().find(f.grund), std::string::npos)
            << f.name << ": " << leser.Grund();
        // Decided once: more bytes change nothing.
        EXPECT_EQ(leser.Hinzu(kJson), TStand::Fehler) << f.name;
    }
}

TEST(Framing, ConnectionEndingEarlyIsNoReading) {
    // The three cuts fall inside the header, one byte before the end of the body, and before the
    // closing brace of a TCP payload. One missing byte must be enough, since a reading cut short
    // could otherwise be stored.
    for (const std::string& teil :
         {Http(kJson).substr(0, 30), Http(kJson).substr(0, Http(kJson).size() - 1),
          kJson.substr(0, kJson.size() - 1)}) {
        TAnfrageLeser leser;
        EXPECT_EQ(leser.Hinzu(teil), TStand::Weiter);
        // Running out of bytes is not an error in itself; only the end of the connection turns
        // waiting into a failure. The caller therefore has to call Ende when the sender closes.
        EXPECT_EQ(leser.Ende(), TStand::Fehler);
        EXPECT_NE(leser.Grund().find("vorzeitig"), std::string::npos);
        // What had arrived of the body is not handed out after a failure, so a caller that reads
        // it anyway gets nothing to parse.
        EXPECT_EQ(leser.Koerper(), "");
    }
    // Ending before any byte has arrived gets a message of its own, so that a connection merely
    // opened and closed can be told from a broken transmission.
    TAnfrageLeser leer;
    EXPECT_EQ(leer.Ende(), TStand::Fehler);
    EXPECT_EQ(leer.Grund(), "Die Verbindung endete ohne Daten.");
}

}  // namespace
}  // namespace zarnikel::empfang
