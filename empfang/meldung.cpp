#include "empfang/meldung.h"

#include <utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <span>
#include <nlohmann/json.hpp>

#include "calc/failures.h"
#include "calc/messen.h"
#include "calc/messwerte.h"

namespace zarnikel::empfang {
namespace {

using nlohmann::json;
// Kept in the order read, that a stored reading reads as it came.
using TRoh = nlohmann::ordered_json;

// A top-level value; nested ones are only counted, as no field of a reading
// is nested.
struct TWert {
    enum TArt { Null, Wahrheit, Zahl, Text, Verschachtelt } Art = Null;
    double Nummer = 0;
    std::string Inhalt;
};

// Deeper nesting within the reading's object is no device's payload.
constexpr int kMaxTiefe = 8;

// A field name as a log line may show it: printable ASCII, shortened.
std::string Lesbar(std::string_view name) {
    std::string lesbar;
    for (const char c : name.substr(0, 40)) lesbar += (c >= 0x20 && c < 0x7f) ? c : '?';
    return lesbar;
}

// Takes the top-level fields from the library's strict parser (RFC 8259: no
// comments, NaN or trailing commas, strings in valid UTF-8). It gives every
// key, so a field sent twice is caught here, where a parsed object would keep
// the last; and its errors become the reasons a device's owner can act on.
class TSammler final : public json::json_sax_t {
public:
    explicit TSammler(std::size_t laenge) : laenge_(laenge) {}

    std::map<std::string, TWert> Felder;

    bool null() override { return Setzen(TWert{}); }
    bool boolean(bool) override { return Setzen(TWert{TWert::Wahrheit, 0, {}}); }
    bool number_integer(number_integer_t zahl) override { return Setzen(Zahl(double(zahl))); }
    bool number_unsigned(number_unsigned_t zahl) override { return Setzen(Zahl(double(zahl))); }
    // Only finite ones: the parser reports an overflow as an error.
    bool number_float(number_float_t zahl, const string_t&) override { return Setzen(Zahl(zahl)); }
    bool string(string_t& text) override { return Setzen(TWert{TWert::Text, 0, std::move(text)}); }
    bool binary(binary_t&) override { return Setzen(TWert{TWert::Verschachtelt, 0, {}}); }
    bool start_object(std::size_t) override { return Oeffnen(); }
    bool start_array(std::size_t) override { return Oeffnen(); }
    bool end_object() override { return Schliessen(); }
    bool end_array() override { return Schliessen(); }

    bool key(string_t& name) override {
        if (tiefe_ != 1) return true;
        if (!Felder.emplace(name, TWert{}).second)
            throw TUngueltig("Das Feld „" + Lesbar(name) + "“ kommt doppelt vor.");
        feld_ = name;
        return true;
    }

    bool parse_error(std::size_t stelle, const std::string&,
                     const json::exception& fehler) override {
        if (fertig_) throw TUngueltig("Nach dem JSON-Objekt folgen weitere Zeichen.");
        // 406: a number beyond the double range, in the field being read.
        if (fehler.id == 406) throw TUngueltig("„" + Lesbar(feld_) + "“ ist keine endliche Zahl.");
        if (std::string_view(fehler.what()).find("UTF-8") != std::string_view::npos)
            throw TUngueltig("Ein Text ist kein gültiges UTF-8.");
        if (stelle > laenge_) throw TUngueltig("Das JSON bricht vorzeitig ab.");
        throw TUngueltig("Die Daten sind kein gültiges JSON (bei Byte " + std::to_string(stelle) +
                         ").");
    }

private:
    static TWert Zahl(double zahl) { return TWert{TWert::Zahl, zahl, {}}; }
    bool Setzen(TWert wert) {
        if (tiefe_ == 1) Felder[feld_] = std::move(wert);
        return true;
    }
    bool Oeffnen() {
        if (++tiefe_ > kMaxTiefe + 1) throw TUngueltig("Das JSON ist zu tief verschachtelt.");
        if (tiefe_ == 2) Felder[feld_] = TWert{TWert::Verschachtelt, 0, {}};
        return true;
    }
    bool Schliessen() {
        if (--tiefe_ == 0) fertig_ = true;
        return true;
    }

    std::size_t laenge_;
    int tiefe_ = 0;  // open objects and arrays, the reading's own counted
    bool fertig_ = false;
    std::string feld_;
};

std::map<std::string, TWert> ObjektLesen(std::string_view text) {
    // The parser would take any value, and a byte order mark before it.
    const std::size_t anfang = text.find_first_not_of(" \t\n\r");
    if (anfang == std::string_view::npos || text[anfang] != '{')
        throw TUngueltig("Die Daten sind kein JSON-Objekt.");
    TSammler sammler(text.size());
    static_cast<void>(json::sax_parse(text.begin(), text.end(), &sammler));
    return std::move(sammler.Felder);
}

// A number a device sends as text: the whole text must be one JSON number,
// so "1.050" is taken, and " 1.05", "1,05", "+1" or "0x10" are not.
std::optional<double> ZahlAusText(const std::string& text, const std::string& name) {
    const auto ziffer = [](char c) { return c >= '0' && c <= '9'; };
    if (text.empty() || !(text.front() == '-' || ziffer(text.front())) || !ziffer(text.back()))
        return std::nullopt;
    try {
        const json zahl = json::parse(text);
        if (zahl.is_number()) return zahl.get<double>();
    } catch (const json::out_of_range&) {
        throw TUngueltig("„" + name + "“ ist keine endliche Zahl.");
    } catch (const json::exception&) {
    }
    return std::nullopt;
}

// The fields of a reading, looked up by name with their type checked.
class TFelder {
public:
    explicit TFelder(std::map<std::string, TWert> felder) : felder_(std::move(felder)) {}

    // Stream senders often write numbers as text; the classic shape never.
    bool TexteAlsZahlen = false;

    const TWert* Feld(const std::string& name) const {
        const auto it = felder_.find(name);
        if (it == felder_.end() || it->second.Art == TWert::Null) return nullptr;
        return &it->second;
    }

    std::optional<double> Zahl(const std::string& name) const {
        const TWert* wert = Feld(name);
        if (!wert) return std::nullopt;
        if (wert->Art == TWert::Zahl) return wert->Nummer;
        if (wert->Art == TWert::Text && TexteAlsZahlen)
            if (const auto zahl = ZahlAusText(wert->Inhalt, name)) return zahl;
        throw TUngueltig("„" + name + "“ ist keine Zahl.");
    }

    double Pflichtzahl(const std::string& name) const {
        const auto zahl = Zahl(name);
        if (!zahl) throw TUngueltig("„" + name + "“ fehlt.");
        return *zahl;
    }

    std::optional<std::string> Text(const std::string& name) const {
        const TWert* wert = Feld(name);
        if (!wert) return std::nullopt;
        if (wert->Art != TWert::Text) throw TUngueltig("„" + name + "“ ist kein Text.");
        return wert->Inhalt;
    }

private:
    std::map<std::string, TWert> felder_;
};

// The field names of the two shapes a reading comes in.
struct TForm {
    bool Strom;  // the custom stream, without an ID
    const char* Temperatur;
    const char* TemperaturEinheit;
    const char* SchwereEinheit;  // as the stored reading names it
};
constexpr TForm kKlassisch{false, "temperature", "temp_units", "gravity-unit"};
constexpr TForm kStrom{true, "temp", "temp_unit", "gravity_unit"};

// A name a device gives itself, as the journal's notes and the device list
// show it; it also bounds the stored reading's size.
constexpr std::size_t kMaxName = 64;  // bytes
constexpr std::size_t kMaxId = 32;    // bytes of a text ID
constexpr std::size_t kMaxToken = 256;

bool HatSteuerzeichen(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

std::string NameLesen(const TFelder& felder) {
    const auto name = felder.Text("name");
    if (!name) throw TUngueltig("„name“ fehlt.");
    if (name->find_first_not_of(' ') == std::string::npos) throw TUngueltig("„name“ ist leer.");
    if (name->size() > kMaxName)
        throw TUngueltig("„name“ ist länger als " + std::to_string(kMaxName) + " Bytes.");
    if (HatSteuerzeichen(*name)) throw TUngueltig("„name“ enthält Steuerzeichen.");
    return *name;
}

// The chip ID, which one firmware sends as a number and another as hex text.
std::string IdLesen(const TFelder& felder, TRoh& roh) {
    const TWert* id = felder.Feld("ID");
    if (!id) throw TUngueltig("„ID“ fehlt.");
    if (id->Art == TWert::Zahl) {
        if (id->Nummer < 0 || id->Nummer > 9007199254740992.0 ||
            id->Nummer != std::floor(id->Nummer))
            throw TUngueltig("„ID“ ist keine ganze Zahl ab 0.");
        const auto zahl = static_cast<std::uint64_t>(id->Nummer);
        roh["ID"] = zahl;
        return std::to_string(zahl);
    }
    if (id->Art != TWert::Text) throw TUngueltig("„ID“ ist weder Zahl noch Text.");
    std::string text = id->Inhalt;
    const bool gut =
        !text.empty() && text.size() <= kMaxId && std::all_of(text.begin(), text.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                   c == '-' || c == '_' || c == ':';
        });
    if (!gut)
        throw TUngueltig("„ID“ ist kein Text aus höchstens " + std::to_string(kMaxId) +
                         " Buchstaben, Ziffern, „-“, „_“ oder „:“.");
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
    roh["ID"] = text;
    return text;
}

// A stream device sends no ID, so its name stands for one: hashed (64-bit
// FNV-1a of its bytes), that any name gives an ID of the ID's length and
// characters, and one that no chip's plain hex or decimal ID looks like.
std::string IdAusName(std::string_view name) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::string("name-") + hex;
}

void ImBereich(const TBereich& bereich, double wert) {
    try {
        Pruefen(bereich, wert, kGermanSeparators);
    } catch (const RangeFailure& fehler) {
        throw TUngueltig(std::string(fehler.what()) + ".");
    }
}

std::string Gross(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; });
    return text;
}

// The gravity unit, which firmware versions name differently.
std::optional<TSchwereEinheit> EinheitLesen(const TFelder& felder, const TForm& form) {
    static const char* const klassisch[] = {"gravity-unit", "gravity-units", "gravity-format"};
    static const char* const strom[] = {"gravity_unit"};
    std::optional<TSchwereEinheit> einheit;
    for (const char* name : form.Strom ? std::span<const char* const>(strom)
                                       : std::span<const char* const>(klassisch)) {
        const auto text = felder.Text(name);
        if (!text) continue;
        const std::string gross = Gross(*text);
        TSchwereEinheit diese;
        if (gross == "G" || gross == "SG")
            diese = TSchwereEinheit::Dichte;
        else if (gross == "P" || gross == "PLATO")
            diese = TSchwereEinheit::Plato;
        else
            throw TUngueltig(std::string("„") + name + "“ ist weder G noch P.");
        if (einheit && *einheit != diese)
            throw TUngueltig("Die Angaben zur Einheit von „gravity“ widersprechen sich.");
        einheit = diese;
    }
    return einheit;
}

void SchwereLesen(const TFelder& felder, const TForm& form, std::optional<TSchwereEinheit> geraet,
                  TMeldung& meldung, TRoh& roh) {
    meldung.Schwere = felder.Pflichtzahl("gravity");
    const auto einheit = EinheitLesen(felder, form);
    roh["gravity"] = meldung.Schwere;
    if (einheit) roh[form.SchwereEinheit] = *einheit == TSchwereEinheit::Dichte ? "G" : "P";
    const auto liegtIn = [&](const TBereich& b) {
        return meldung.Schwere >= b.min && meldung.Schwere <= b.max;
    };
    meldung.EinheitGenannt = einheit.has_value();
    if (einheit)
        meldung.Einheit = *einheit;
    else if (geraet)
        meldung.Einheit = *geraet;
    else if (liegtIn(bereich::Dichte))
        meldung.Einheit = TSchwereEinheit::Dichte;
    else if (liegtIn(bereich::Plato))
        meldung.Einheit = TSchwereEinheit::Plato;
    else
        throw TUngueltig(
            "„gravity“ liegt weder als Dichte zwischen 0,98 und 1,2 noch in °Plato "
            "zwischen −5 und 40.");
    meldung.EinheitEindeutig =
        meldung.EinheitGenannt ||
        (meldung.Einheit == TSchwereEinheit::Plato && !liegtIn(bereich::Dichte));
    const bool dichte = meldung.Einheit == TSchwereEinheit::Dichte;
    try {
        ImBereich(dichte ? bereich::Dichte : bereich::Plato, meldung.Schwere);
    } catch (const TUngueltig& fehler) {
        if (meldung.EinheitGenannt || !geraet) throw;
        // Said so, that the user sees it is the device's setting that refuses it.
        throw TUngueltig(std::string("Das Gerät misst in ") + (dichte ? "Dichte" : "°Plato") +
                         ": " + fehler.what());
    }
    if (!form.Strom)
        if (const auto korrigiert = felder.Zahl("corr-gravity"))
            ImBereich(dichte ? bereich::Dichte : bereich::Plato, *korrigiert);
    // °Plato and °Brix are read off the same density table.
    const double oechsle =
        MostgewichtAus(dichte ? Skala::Dichte : Skala::Brix, meldung.Schwere, kGermanSeparators)
            .Oechsle;
    meldung.Mostgewicht = AufStellen(oechsle, 2);
    ImBereich(bereich::Mostgewicht, meldung.Mostgewicht);
}

void TemperaturLesen(const TFelder& felder, const TForm& form, TMeldung& meldung, TRoh& roh) {
    const double wert = felder.Pflichtzahl(form.Temperatur);
    roh[form.Temperatur] = wert;
    TTemperaturEinheit einheit = TTemperaturEinheit::Celsius;
    if (const auto text = felder.Text(form.TemperaturEinheit)) {
        const std::string gross = Gross(*text);
        if (gross == "C")
            einheit = TTemperaturEinheit::Celsius;
        else if (gross == "F")
            einheit = TTemperaturEinheit::Fahrenheit;
        else if (gross == "K")
            einheit = TTemperaturEinheit::Kelvin;
        else
            throw TUngueltig(std::string("„") + form.TemperaturEinheit +
                             "“ ist weder C, F noch K.");
        roh[form.TemperaturEinheit] = gross;
    }
    meldung.Temperatur = GradCelsius(wert, einheit);
    ImBereich(bereich::Temperatur, meldung.Temperatur);
}

// The device's own figures, kept with the reading: only plausible ones.
constexpr TBereich kWinkel{"angle", "Winkel", "°", 0, 180, false, true};
constexpr TBereich kIntervall{"interval", "Intervall", "s", 0, 7 * 24 * 3600, false, true};
constexpr TBereich kRssi{"RSSI", "Funkpegel", "dBm", -200, 0, false, true};
// As older firmware spells it.
constexpr TBereich kRssiKlein{"rssi", "Funkpegel", "dBm", -200, 0, false, true};
constexpr TBereich kLaufzeit{"run-time", "Laufzeit", "s", 0, 24 * 3600, false, true};
// Gravity points or °Plato a day; far beyond any fermentation.
constexpr TBereich kGeschwindigkeit{"velocity", "Geschwindigkeit", "", -1000, 1000, false, true};

std::optional<double> Wahlweise(const TFelder& felder, const TBereich& bereich) {
    const auto zahl = felder.Zahl(bereich.argument);
    if (zahl) ImBereich(bereich, *zahl);
    return zahl;
}

// Kept under the name the stored reading uses.
void Merken(TRoh& roh, const char* name, const std::optional<double>& wert) {
    if (wert) roh[name] = *wert;
}

std::optional<double> RssiLesen(const TFelder& felder) {
    const bool klein = felder.Feld("rssi") != nullptr;
    if (klein && felder.Feld("RSSI"))
        throw TUngueltig("Das Feld „RSSI“ kommt doppelt vor (auch als „rssi“).");
    return Wahlweise(felder, klein ? kRssiKlein : kRssi);
}

// A newer firmware's estimate, not needed for the reading: one that is no
// plausible number is passed over, as an unknown field is.
std::optional<double> GeschwindigkeitLesen(const TFelder& felder) {
    try {
        return Wahlweise(felder, kGeschwindigkeit);
    } catch (const TUngueltig&) {
        return std::nullopt;
    }
}

// Compared in a time that does not tell how much of a guess was right.
bool Gleich(std::string_view gesandt, std::string_view erwartet) {
    if (erwartet.empty()) return false;
    unsigned char unterschied = gesandt.size() == erwartet.size() ? 0 : 1;
    for (std::size_t i = 0; i < gesandt.size(); ++i)
        unterschied |= static_cast<unsigned char>(gesandt[i] ^ erwartet[i % erwartet.size()]);
    return unterschied == 0;
}

TMeldung Lesen(std::string_view json, std::string_view token,
               std::optional<TSchwereEinheit> einheit) {
    TFelder felder(ObjektLesen(json));
    TMeldung meldung;
    const TWert* gesandt = felder.Feld("token");
    if (gesandt && gesandt->Art == TWert::Text) meldung.Token = gesandt->Inhalt;
    if (!token.empty() && !(meldung.Token && Gleich(*meldung.Token, token)))
        throw TFalscherToken(meldung.Token ? "Der Token ist falsch." : "Der Token fehlt.");
    if (gesandt && !meldung.Token) throw TUngueltig("„token“ ist kein Text.");
    if (meldung.Token && meldung.Token->size() > kMaxToken)
        throw TUngueltig("„token“ ist länger als " + std::to_string(kMaxToken) + " Bytes.");
    // A classic reading may carry anything else besides, "temp" too.
    const TForm& form = !felder.Feld("temperature") && felder.Feld("temp") ? kStrom : kKlassisch;
    felder.TexteAlsZahlen = form.Strom;
    TRoh roh = TRoh::object();
    meldung.Name = NameLesen(felder);
    roh["name"] = meldung.Name;
    meldung.Id = form.Strom ? IdAusName(meldung.Name) : IdLesen(felder, roh);
    SchwereLesen(felder, form, einheit, meldung, roh);
    TemperaturLesen(felder, form, meldung, roh);
    if (const auto batterie = felder.Zahl("battery")) {
        ImBereich(bereich::Batterie, *batterie);
        meldung.Batterie = batterie;
    }
    Merken(roh, "battery", meldung.Batterie);
    if (!form.Strom) {
        meldung.Winkel = Wahlweise(felder, kWinkel);
        meldung.Intervall = Wahlweise(felder, kIntervall);
        meldung.Rssi = RssiLesen(felder);
        Wahlweise(felder, kLaufzeit);
        meldung.Geschwindigkeit = GeschwindigkeitLesen(felder);
        Merken(roh, "angle", meldung.Winkel);
        Merken(roh, "interval", meldung.Intervall);
        Merken(roh, "RSSI", meldung.Rssi);
        Merken(roh, "velocity", meldung.Geschwindigkeit);
    }
    meldung.Roh = roh.dump();
    return meldung;
}

// What a log line or the window must not take as it is; see meldung.h.
bool Verborgen(char32_t z) {
    return z < 0x20 || (z >= 0x7f && z <= 0x9f) || z == 0x061c || z == 0x200e || z == 0x200f ||
           (z >= 0x2028 && z <= 0x202e) || (z >= 0x2066 && z <= 0x2069);
}

// Calls `zeichen` with each code point of `text` and its bytes, invalid
// bytes read as U+FFFD.
template <class F>
std::string Umschreiben(std::string_view text, F zeichen) {
    const std::string gueltig = utf8::replace_invalid(text);
    std::string aus;
    for (auto it = gueltig.begin(); it != gueltig.end();) {
        const auto anfang = it;
        const char32_t z = utf8::unchecked::next(it);
        zeichen(aus, z, std::string_view(&*anfang, std::size_t(it - anfang)));
    }
    return aus;
}

}  // namespace

TMeldung MeldungLesen(std::string_view json, std::string_view token,
                      std::optional<TSchwereEinheit> einheit) {
    try {
        return Lesen(json, token, einheit);
    } catch (const json::exception&) {
        // The handler answers for the parser; this is for anything else the
        // library may throw, which must reach the caller as a refusal.
        throw TUngueltig("Die Daten lassen sich nicht als Messwert lesen.");
    }
}

std::string NameFuerLog(std::string_view name) {
    return Umschreiben(name, [](std::string& aus, char32_t z, std::string_view bytes) {
        if (z == U'\\') {
            aus += "\\\\";
        } else if (Verborgen(z)) {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\u{%04X}", unsigned(z));
            aus += escape;
        } else {
            aus += bytes;
        }
    });
}

std::string NameFuerAnzeige(std::string_view name) {
    return Umschreiben(name, [](std::string& aus, char32_t z, std::string_view bytes) {
        aus += Verborgen(z) ? std::string_view("\xEF\xBF\xBD") : bytes;
    });
}

}  // namespace zarnikel::empfang
