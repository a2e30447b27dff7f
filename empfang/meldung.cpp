#include "empfang/meldung.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>

#include "calc/failures.h"
#include "calc/messen.h"
#include "calc/messwerte.h"

namespace zarnikel::empfang {
namespace {

// A top-level value; nested ones are read and passed over, as no field of
// a reading is nested.
struct TWert {
    enum TArt { Null, Wahrheit, Zahl, Text, Verschachtelt } Art = Null;
    double Nummer = 0;
    bool Endlich = true;  // false for a number beyond the double range
    std::string Inhalt;
};

// Deeper nesting is no device's payload.
constexpr int kMaxTiefe = 8;

// A strict reader of RFC 8259 for one object: no comments, no NaN or
// Infinity, no trailing commas, strings in valid UTF-8.
class TJsonLeser {
public:
    explicit TJsonLeser(std::string_view text) : text_(text) {}

    std::map<std::string, TWert> Objekt() {
        Leer();
        if (!Ist('{')) throw TUngueltig("Die Daten sind kein JSON-Objekt.");
        std::map<std::string, TWert> felder;
        Leer();
        if (!Ist('}')) {
            do {
                Leer();
                if (Naechstes() != '"') Fehler();
                std::string name = Zeichenkette();
                Leer();
                if (!Ist(':')) Fehler();
                TWert wert = Wert(1);
                if (!felder.emplace(name, std::move(wert)).second)
                    throw TUngueltig("Das Feld „" + Lesbar(name) + "“ kommt doppelt vor.");
                Leer();
            } while (Ist(','));
            if (!Ist('}')) Fehler();
        }
        Leer();
        if (pos_ != text_.size()) throw TUngueltig("Nach dem JSON-Objekt folgen weitere Zeichen.");
        return felder;
    }

    // A field name as a log line may show it: printable ASCII, shortened.
    static std::string Lesbar(const std::string& name) {
        std::string lesbar;
        for (const char c : name.substr(0, 40)) lesbar += (c >= 0x20 && c < 0x7f) ? c : '?';
        return lesbar;
    }

private:
    [[noreturn]] void Fehler() const {
        if (pos_ >= text_.size()) throw TUngueltig("Das JSON bricht vorzeitig ab.");
        throw TUngueltig("Die Daten sind kein gültiges JSON (bei Byte " + std::to_string(pos_ + 1) +
                         ").");
    }
    char Naechstes() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    bool Ist(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    void Leer() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }
    void Wort(std::string_view wort) {
        if (text_.substr(pos_, wort.size()) != wort) Fehler();
        pos_ += wort.size();
    }

    TWert Wert(int tiefe) {
        Leer();
        TWert wert;
        switch (Naechstes()) {
            case '"':
                wert.Art = TWert::Text;
                wert.Inhalt = Zeichenkette();
                return wert;
            case 't':
                Wort("true");
                wert.Art = TWert::Wahrheit;
                return wert;
            case 'f':
                Wort("false");
                wert.Art = TWert::Wahrheit;
                return wert;
            case 'n':
                Wort("null");
                return wert;
            case '{':
            case '[':
                Ueberspringen(tiefe);
                wert.Art = TWert::Verschachtelt;
                return wert;
            default:
                Zahl(wert);
                return wert;
        }
    }

    void Ueberspringen(int tiefe) {
        if (tiefe > kMaxTiefe) throw TUngueltig("Das JSON ist zu tief verschachtelt.");
        const char schluss = Naechstes() == '{' ? '}' : ']';
        ++pos_;
        Leer();
        if (Ist(schluss)) return;
        do {
            if (schluss == '}') {
                Leer();
                if (Naechstes() != '"') Fehler();
                Zeichenkette();
                Leer();
                if (!Ist(':')) Fehler();
            }
            Wert(tiefe + 1);
            Leer();
        } while (Ist(','));
        if (!Ist(schluss)) Fehler();
    }

    void Zahl(TWert& wert) {
        const std::size_t anfang = pos_;
        const auto ziffern = [&] {
            const std::size_t vor = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
            return pos_ - vor;
        };
        Ist('-');
        if (Naechstes() == '0')
            ++pos_;
        else if (ziffern() == 0)
            Fehler();
        if (Ist('.') && ziffern() == 0) Fehler();
        if (Naechstes() == 'e' || Naechstes() == 'E') {
            ++pos_;
            if (!Ist('+')) Ist('-');
            if (ziffern() == 0) Fehler();
        }
        wert.Art = TWert::Zahl;
        const char* erstes = text_.data() + anfang;
        const auto [ende, fehler] = std::from_chars(erstes, text_.data() + pos_, wert.Nummer);
        // Out of range, from_chars leaves the value alone: the magnitude
        // tells an overflow (no finite number) from an underflow (zero).
        if (fehler == std::errc::result_out_of_range) {
            wert.Endlich = !Ueberlauf(text_.substr(anfang, pos_ - anfang));
            wert.Nummer = 0;
        } else if (fehler != std::errc() || ende != text_.data() + pos_) {
            Fehler();
        }
    }

    // Whether a number of valid JSON syntax lies beyond 1 in magnitude: its
    // leading digit's place plus its exponent.
    static bool Ueberlauf(std::string_view zahl) {
        if (zahl.starts_with('-')) zahl.remove_prefix(1);
        const std::size_t e = zahl.find_first_of("eE");
        long exponent = 0;
        if (e != std::string_view::npos) {
            std::string_view hoch = zahl.substr(e + 1);
            const bool negativ = hoch.starts_with('-');
            if (hoch.starts_with('-') || hoch.starts_with('+')) hoch.remove_prefix(1);
            for (const char c : hoch) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000L);
            if (negativ) exponent = -exponent;
            zahl = zahl.substr(0, e);
        }
        const std::size_t punkt = zahl.find('.');
        const std::string_view ganz = zahl.substr(0, punkt);
        long stelle = long(ganz.size());
        if (ganz == "0") {
            const std::string_view bruch =
                punkt == std::string_view::npos ? "" : zahl.substr(punkt + 1);
            stelle = -long(std::min(bruch.find_first_not_of('0'), bruch.size()));
        }
        return stelle + exponent > 0;
    }

    std::string Zeichenkette() {
        ++pos_;  // the opening quote
        std::string inhalt;
        for (;;) {
            if (pos_ >= text_.size()) Fehler();
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"') {
                ++pos_;
                return inhalt;
            }
            if (c < 0x20) Fehler();
            if (c == '\\') {
                ++pos_;
                Escape(inhalt);
            } else if (c < 0x80) {
                inhalt += char(c);
                ++pos_;
            } else {
                Utf8(inhalt);
            }
        }
    }

    void Escape(std::string& inhalt) {
        const char c = Naechstes();
        ++pos_;
        switch (c) {
            case '"':
                inhalt += '"';
                return;
            case '\\':
                inhalt += '\\';
                return;
            case '/':
                inhalt += '/';
                return;
            case 'b':
                inhalt += '\b';
                return;
            case 'f':
                inhalt += '\f';
                return;
            case 'n':
                inhalt += '\n';
                return;
            case 'r':
                inhalt += '\r';
                return;
            case 't':
                inhalt += '\t';
                return;
            case 'u':
                break;
            default:
                --pos_;
                Fehler();
        }
        std::uint32_t punkt = Hex4();
        if (punkt >= 0xDC00 && punkt <= 0xDFFF) Fehler();
        if (punkt >= 0xD800 && punkt <= 0xDBFF) {
            if (!Ist('\\') || !Ist('u')) Fehler();
            const std::uint32_t tief = Hex4();
            if (tief < 0xDC00 || tief > 0xDFFF) Fehler();
            punkt = 0x10000 + ((punkt - 0xD800) << 10) + (tief - 0xDC00);
        }
        Anhaengen(inhalt, punkt);
    }

    std::uint32_t Hex4() {
        std::uint32_t wert = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = Naechstes();
            int ziffer;
            if (c >= '0' && c <= '9')
                ziffer = c - '0';
            else if (c >= 'a' && c <= 'f')
                ziffer = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                ziffer = c - 'A' + 10;
            else
                Fehler();
            wert = wert * 16 + std::uint32_t(ziffer);
            ++pos_;
        }
        return wert;
    }

    static void Anhaengen(std::string& inhalt, std::uint32_t punkt) {
        if (punkt < 0x80) {
            inhalt += char(punkt);
        } else if (punkt < 0x800) {
            inhalt += char(0xC0 | (punkt >> 6));
            inhalt += char(0x80 | (punkt & 0x3F));
        } else if (punkt < 0x10000) {
            inhalt += char(0xE0 | (punkt >> 12));
            inhalt += char(0x80 | ((punkt >> 6) & 0x3F));
            inhalt += char(0x80 | (punkt & 0x3F));
        } else {
            inhalt += char(0xF0 | (punkt >> 18));
            inhalt += char(0x80 | ((punkt >> 12) & 0x3F));
            inhalt += char(0x80 | ((punkt >> 6) & 0x3F));
            inhalt += char(0x80 | (punkt & 0x3F));
        }
    }

    // One UTF-8 sequence, copied if it is well-formed: no overlong forms, no
    // surrogates, nothing above U+10FFFF.
    void Utf8(std::string& inhalt) {
        const auto byte = [&](std::size_t i) -> unsigned {
            return pos_ + i < text_.size() ? static_cast<unsigned char>(text_[pos_ + i]) : 0u;
        };
        const unsigned b0 = byte(0);
        int laenge;
        unsigned min2 = 0x80, max2 = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF)
            laenge = 2;
        else if (b0 >= 0xE0 && b0 <= 0xEF)
            laenge = 3;
        else if (b0 >= 0xF0 && b0 <= 0xF4)
            laenge = 4;
        else
            throw TUngueltig("Ein Text ist kein gültiges UTF-8.");
        if (b0 == 0xE0) min2 = 0xA0;
        if (b0 == 0xED) max2 = 0x9F;
        if (b0 == 0xF0) min2 = 0x90;
        if (b0 == 0xF4) max2 = 0x8F;
        for (int i = 1; i < laenge; ++i) {
            const unsigned b = byte(i);
            if (b < (i == 1 ? min2 : 0x80) || b > (i == 1 ? max2 : 0xBF))
                throw TUngueltig("Ein Text ist kein gültiges UTF-8.");
        }
        inhalt.append(text_.substr(pos_, laenge));
        pos_ += laenge;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// The fields of a reading, looked up by name with their type checked.
class TFelder {
public:
    explicit TFelder(std::map<std::string, TWert> felder) : felder_(std::move(felder)) {}

    const TWert* Feld(const std::string& name) const {
        const auto it = felder_.find(name);
        if (it == felder_.end() || it->second.Art == TWert::Null) return nullptr;
        return &it->second;
    }

    std::optional<double> Zahl(const std::string& name) const {
        const TWert* wert = Feld(name);
        if (!wert) return std::nullopt;
        if (wert->Art != TWert::Zahl) throw TUngueltig("„" + name + "“ ist keine Zahl.");
        if (!wert->Endlich) throw TUngueltig("„" + name + "“ ist keine endliche Zahl.");
        return wert->Nummer;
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

// A name a device gives itself, as the journal's notes and the device list
// show it.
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
std::string IdLesen(const TFelder& felder) {
    const TWert* id = felder.Feld("ID");
    if (!id) throw TUngueltig("„ID“ fehlt.");
    if (id->Art == TWert::Zahl) {
        if (!id->Endlich || id->Nummer < 0 || id->Nummer > 9007199254740992.0 ||
            id->Nummer != std::floor(id->Nummer))
            throw TUngueltig("„ID“ ist keine ganze Zahl ab 0.");
        return std::to_string(static_cast<std::uint64_t>(id->Nummer));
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
    return text;
}

void ImBereich(const TBereich& bereich, double wert) {
    try {
        Pruefen(bereich, wert, kGermanSeparators);
    } catch (const RangeFailure& fehler) {
        throw TUngueltig(std::string(fehler.what()) + ".");
    }
}

// The gravity unit, which firmware versions name differently.
std::optional<TSchwereEinheit> EinheitLesen(const TFelder& felder) {
    std::optional<TSchwereEinheit> einheit;
    for (const char* name : {"gravity-unit", "gravity-units", "gravity-format"}) {
        auto text = felder.Text(name);
        if (!text) continue;
        std::transform(text->begin(), text->end(), text->begin(),
                       [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; });
        TSchwereEinheit diese;
        if (*text == "G" || *text == "SG")
            diese = TSchwereEinheit::Dichte;
        else if (*text == "P" || *text == "PLATO")
            diese = TSchwereEinheit::Plato;
        else
            throw TUngueltig(std::string("„") + name + "“ ist weder G noch P.");
        if (einheit && *einheit != diese)
            throw TUngueltig("Die Angaben zur Einheit von „gravity“ widersprechen sich.");
        einheit = diese;
    }
    return einheit;
}

void SchwereLesen(const TFelder& felder, std::optional<TSchwereEinheit> geraet, TMeldung& meldung) {
    meldung.Schwere = felder.Pflichtzahl("gravity");
    const auto einheit = EinheitLesen(felder);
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
    if (const auto korrigiert = felder.Zahl("corr-gravity"))
        ImBereich(dichte ? bereich::Dichte : bereich::Plato, *korrigiert);
    // °Plato and °Brix are read off the same density table.
    const double oechsle =
        MostgewichtAus(dichte ? Skala::Dichte : Skala::Brix, meldung.Schwere, kGermanSeparators)
            .Oechsle;
    meldung.Mostgewicht = AufStellen(oechsle, 2);
    ImBereich(bereich::Mostgewicht, meldung.Mostgewicht);
}

void TemperaturLesen(const TFelder& felder, TMeldung& meldung) {
    const double wert = felder.Pflichtzahl("temperature");
    TTemperaturEinheit einheit = TTemperaturEinheit::Celsius;
    if (const auto text = felder.Text("temp_units")) {
        if (*text == "C" || *text == "c")
            einheit = TTemperaturEinheit::Celsius;
        else if (*text == "F" || *text == "f")
            einheit = TTemperaturEinheit::Fahrenheit;
        else if (*text == "K" || *text == "k")
            einheit = TTemperaturEinheit::Kelvin;
        else
            throw TUngueltig("„temp_units“ ist weder C, F noch K.");
    }
    meldung.Temperatur = GradCelsius(wert, einheit);
    ImBereich(bereich::Temperatur, meldung.Temperatur);
}

// The device's own figures, kept with the reading: only plausible ones.
constexpr TBereich kWinkel{"angle", "Winkel", "°", 0, 180, false, true};
constexpr TBereich kIntervall{"interval", "Intervall", "s", 0, 7 * 24 * 3600, false, true};
constexpr TBereich kRssi{"RSSI", "Funkpegel", "dBm", -200, 0, false, true};
constexpr TBereich kLaufzeit{"run-time", "Laufzeit", "s", 0, 24 * 3600, false, true};

std::optional<double> Wahlweise(const TFelder& felder, const TBereich& bereich) {
    const auto zahl = felder.Zahl(bereich.argument);
    if (zahl) ImBereich(bereich, *zahl);
    return zahl;
}

// Compared in a time that does not tell how much of a guess was right.
bool Gleich(std::string_view gesandt, std::string_view erwartet) {
    if (erwartet.empty()) return false;
    unsigned char unterschied = gesandt.size() == erwartet.size() ? 0 : 1;
    for (std::size_t i = 0; i < gesandt.size(); ++i)
        unterschied |= static_cast<unsigned char>(gesandt[i] ^ erwartet[i % erwartet.size()]);
    return unterschied == 0;
}

}  // namespace

TMeldung MeldungLesen(std::string_view json, std::string_view token,
                      std::optional<TSchwereEinheit> einheit) {
    const TFelder felder(TJsonLeser(json).Objekt());
    TMeldung meldung;
    const TWert* gesandt = felder.Feld("token");
    if (gesandt && gesandt->Art == TWert::Text) meldung.Token = gesandt->Inhalt;
    if (!token.empty() && !(meldung.Token && Gleich(*meldung.Token, token)))
        throw TFalscherToken(meldung.Token ? "Der Token ist falsch." : "Der Token fehlt.");
    if (gesandt && !meldung.Token) throw TUngueltig("„token“ ist kein Text.");
    if (meldung.Token && meldung.Token->size() > kMaxToken)
        throw TUngueltig("„token“ ist länger als " + std::to_string(kMaxToken) + " Bytes.");
    meldung.Name = NameLesen(felder);
    meldung.Id = IdLesen(felder);
    SchwereLesen(felder, einheit, meldung);
    TemperaturLesen(felder, meldung);
    if (const auto batterie = felder.Zahl("battery")) {
        ImBereich(bereich::Batterie, *batterie);
        meldung.Batterie = batterie;
    }
    meldung.Winkel = Wahlweise(felder, kWinkel);
    meldung.Intervall = Wahlweise(felder, kIntervall);
    meldung.Rssi = Wahlweise(felder, kRssi);
    Wahlweise(felder, kLaufzeit);
    return meldung;
}

}  // namespace zarnikel::empfang
