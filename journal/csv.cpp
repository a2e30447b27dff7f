#include "journal/csv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <initializer_list>

#include "calc/failures.h"
#include "calc/messen.h"
#include "calc/number_text.h"

namespace zarnikel {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// ---------------------------------------------------------------- writing

// The shortest decimal that reads back as the same double, with a comma.
std::string Zahl(const std::optional<double>& wert) {
    if (!wert) return {};
    char puffer[400];
    const auto ende = std::to_chars(puffer, puffer + sizeof puffer, *wert, std::chars_format::fixed);
    std::string text(puffer, ende.ptr);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

// The derived figures as the window shows them: they are for reading only.
std::string Gerundet(const std::optional<double>& wert) {
    return wert ? FormatAmount(*wert, kGermanSeparators) : std::string();
}

// A note that a spreadsheet would take for a formula gets an apostrophe in
// front, as spreadsheets write such texts; reading strips it again.
bool WieFormel(std::string_view text) {
    return !text.empty() && std::string_view("=+-@'\t\r").find(text.front()) != std::string_view::npos;
}

std::string Notiz(const std::string& notiz) { return WieFormel(notiz) ? "'" + notiz : notiz; }

std::string Feld(std::string_view text) {
    if (text.find_first_of(";\"\r\n") == std::string_view::npos) return std::string(text);
    std::string zitiert = "\"";
    for (const char c : text) {
        if (c == '"') zitiert += '"';
        zitiert += c;
    }
    return zitiert + '"';
}

void Zeile(std::string& aus, std::initializer_list<std::string> felder) {
    bool erstes = true;
    for (const std::string& f : felder) {
        if (!erstes) aus += ';';
        aus += Feld(f);
        erstes = false;
    }
    aus += "\r\n";
}

// ---------------------------------------------------------------- reading

// Where the text stops being UTF-8 (npos: it is UTF-8 throughout), and how
// many characters of more than one byte it holds before that.
std::size_t KeinUtf8Ab(std::string_view text, int& mehrbytig) {
    mehrbytig = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        int folge = 0;
        unsigned char min = 0x80, max = 0xBF;  // the allowed range of the second byte
        if (b < 0x80) folge = 0;
        else if (b >= 0xC2 && b <= 0xDF) folge = 1;
        else if (b >= 0xE0 && b <= 0xEF) {
            folge = 2;
            if (b == 0xE0) min = 0xA0;  // no overlong forms
            if (b == 0xED) max = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            folge = 3;
            if (b == 0xF0) min = 0x90;
            if (b == 0xF4) max = 0x8F;  // nothing beyond U+10FFFF
        } else {
            return i;
        }
        if (folge > 0 && i + folge >= text.size()) return i;
        for (int k = 1; k <= folge; ++k) {
            const auto f = static_cast<unsigned char>(text[i + k]);
            if (k == 1 ? (f < min || f > max) : (f & 0xC0) != 0x80) return i;
        }
        if (folge > 0) ++mehrbytig;
        i += folge + 1;
    }
    return std::string_view::npos;
}

std::string AusWindows1252(std::string_view text) {
    // 0x80 to 0x9F; the five unassigned bytes become the replacement character.
    static constexpr char32_t kObere[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::string aus;
    aus.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) aus += c;
        else if (b < 0xA0) aus += EncodeUtf8(kObere[b - 0x80]);
        else aus += EncodeUtf8(b);
    }
    return aus;
}

struct TSatz {
    int zeile = 0;  // where the record starts
    std::vector<std::string> felder;
    bool offen = false;  // a quote left open at the end of the file
};

char TrennerErkennen(std::string_view text) {
    int semikolon = 0, komma = 0;
    bool zitiert = false;
    for (const char c : text) {
        if (c == '"') zitiert = !zitiert;
        else if (!zitiert && (c == '\n' || c == '\r')) break;
        else if (!zitiert && c == ';') ++semikolon;
        else if (!zitiert && c == ',') ++komma;
    }
    return semikolon > 0 || komma == 0 ? ';' : ',';
}

// RFC 4180 records; a quote inside an unquoted field is taken as it stands.
std::vector<TSatz> Saetze(std::string_view text, char trenner) {
    std::vector<TSatz> saetze;
    int zeile = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        TSatz satz;
        satz.zeile = zeile;
        std::string feld;
        bool zitiert = false, warZitiert = false;
        for (;;) {
            if (i >= text.size()) {
                satz.offen = zitiert;
                satz.felder.push_back(feld);
                break;
            }
            const char c = text[i++];
            if (zitiert) {
                if (c == '"') {
                    if (i < text.size() && text[i] == '"') {
                        feld += '"';
                        ++i;
                    } else {
                        zitiert = false;
                    }
                } else {
                    if (c == '\n' || (c == '\r' && (i >= text.size() || text[i] != '\n'))) ++zeile;
                    feld += c;
                }
            } else if (c == '"' && feld.empty() && !warZitiert) {
                zitiert = warZitiert = true;
            } else if (c == trenner) {
                satz.felder.push_back(feld);
                feld.clear();
                warZitiert = false;
            } else if (c == '\r' || c == '\n') {
                if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
                ++zeile;
                satz.felder.push_back(feld);
                break;
            } else {
                feld += c;
            }
        }
        saetze.push_back(std::move(satz));
    }
    return saetze;
}

std::string Ohne(std::string_view text) {
    const auto anfang = text.find_first_not_of(" \t");
    if (anfang == std::string_view::npos) return {};
    return std::string(text.substr(anfang, text.find_last_not_of(" \t") - anfang + 1));
}

enum class TArt {
    Keine, Zeitpunkt, Datum, Uhrzeit, Oechsle, Dichte, Brix,
    Temperatur, Saeure, Ph, So2, Massnahme, Menge, Notiz
};

std::string_view Bedeutung(TArt art) {
    switch (art) {
        case TArt::Zeitpunkt: return "Zeitpunkt";
        case TArt::Datum: return "Datum";
        case TArt::Uhrzeit: return "Uhrzeit";
        case TArt::Oechsle: return "Mostgewicht °Oe";
        case TArt::Dichte: return "Mostgewicht °Oe (aus der Dichte)";
        case TArt::Brix: return "Mostgewicht °Oe (aus Brix)";
        case TArt::Temperatur: return "Temperatur °C";
        case TArt::Saeure: return "Säure g/l";
        case TArt::Ph: return "pH";
        case TArt::So2: return "SO2 frei mg/l";
        case TArt::Massnahme: return "Maßnahme";
        case TArt::Menge: return "Menge";
        case TArt::Notiz: return "Notiz";
        case TArt::Keine: break;
    }
    return "nicht verwendet";
}

// The header name's words in lower case; "°" and punctuation separate them.
std::vector<std::string> Woerter(std::string_view name) {
    std::vector<std::string> woerter;
    std::string wort;
    const auto fertig = [&] {
        if (!wort.empty()) woerter.push_back(wort);
        wort.clear();
    };
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (b == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) == 0xB0) {
            fertig();  // "°"
            ++i;
        } else if (b == 0xC3 && i + 1 < name.size()) {
            // Ä Ö Ü to ä ö ü; ß and the lower-case letters stay.
            unsigned char zweites = static_cast<unsigned char>(name[i + 1]);
            if (zweites == 0x84 || zweites == 0x96 || zweites == 0x9C) zweites += 0x20;
            wort += char(b);
            wort += char(zweites);
            ++i;
        } else if (b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z')) {
            wort += char(b);
        } else if (b >= 'A' && b <= 'Z') {
            wort += char(b - 'A' + 'a');
        } else {
            fertig();
        }
    }
    fertig();
    return woerter;
}

TArt ArtDerSpalte(std::string_view name) {
    const std::vector<std::string> woerter = Woerter(name);
    const auto hat = [&](std::initializer_list<std::string_view> liste) {
        for (const std::string& w : woerter)
            for (const std::string_view l : liste)
                if (w == l) return true;
        return false;
    };
    if (hat({"zeitpunkt", "timestamp", "datetime"})) return TArt::Zeitpunkt;
    const bool datum = hat({"datum", "date"}), zeit = hat({"zeit", "time", "uhrzeit"});
    if (datum && zeit) return TArt::Zeitpunkt;
    if (datum) return TArt::Datum;
    if (zeit) return TArt::Uhrzeit;
    if (hat({"oechsle", "öchsle", "oe", "mostgewicht"})) return TArt::Oechsle;
    if (hat({"sg", "gravity", "dichte", "density"})) return TArt::Dichte;
    if (hat({"brix", "bx", "plato"})) return TArt::Brix;
    // Fahrenheit, or total SO2, would land in the wrong field: left out.
    if (hat({"f", "fahrenheit", "gesamt", "total"})) return TArt::Keine;
    if (hat({"temperatur", "temperature", "temp"})) return TArt::Temperatur;
    if (hat({"säure", "saeure", "acid", "acidity", "ta"})) return TArt::Saeure;
    if (hat({"ph"})) return TArt::Ph;
    if (hat({"so2"})) return TArt::So2;
    if (hat({"maßnahme", "massnahme"})) return TArt::Massnahme;
    if (hat({"menge", "amount"})) return TArt::Menge;
    if (hat({"notiz", "note", "notes", "bemerkung", "kommentar", "comment", "comments"}))
        return TArt::Notiz;
    return TArt::Keine;
}

bool IstZahlArt(TArt art) {
    switch (art) {
        case TArt::Oechsle: case TArt::Dichte: case TArt::Brix: case TArt::Temperatur:
        case TArt::Saeure: case TArt::Ph: case TArt::So2: case TArt::Menge: return true;
        default: return false;
    }
}

class Fehlerhaft : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

int Ziffern(std::string_view text, std::size_t& i, int mindestens, int hoechstens) {
    int wert = 0, anzahl = 0;
    while (i < text.size() && anzahl < hoechstens && text[i] >= '0' && text[i] <= '9') {
        wert = wert * 10 + (text[i++] - '0');
        ++anzahl;
    }
    if (anzahl < mindestens) throw Fehlerhaft("");
    return wert;
}

void Zeichen(std::string_view text, std::size_t& i, char c) {
    if (i >= text.size() || text[i] != c) throw Fehlerhaft("");
    ++i;
}

std::string ZweiStellen(int z) { return std::string(1, char('0' + z / 10)) + char('0' + z % 10); }

// "2024-05-01 14:30[:ss]", "2024-05-01T14:30:00[Z|±hh:mm]", "2024/05/01 14:30",
// "01.05.2024 14:30", or a date alone (00:00), as "YYYY-MM-DD HH:MM" local time.
std::string Zeitpunkt(std::string_view roh) {
    const std::string text = Ohne(roh);
    const std::string_view t = text;
    const std::string grund = "„" + text + "“ ist kein Zeitpunkt";
    try {
        std::size_t i = 0;
        int jahr, monat, tag;
        if (t.size() >= 5 && (t[4] == '-' || t[4] == '/')) {
            const char trenner = t[4];
            jahr = Ziffern(t, i, 4, 4);
            Zeichen(t, i, trenner);
            monat = Ziffern(t, i, 1, 2);
            Zeichen(t, i, trenner);
            tag = Ziffern(t, i, 1, 2);
        } else {
            tag = Ziffern(t, i, 1, 2);
            Zeichen(t, i, '.');
            monat = Ziffern(t, i, 1, 2);
            Zeichen(t, i, '.');
            jahr = Ziffern(t, i, 4, 4);
        }
        int stunde = 0, minute = 0, sekunde = 0;
        std::optional<int> versatzMinuten;  // of a time given in UTC or with an offset
        if (i < t.size()) {
            if (t[i] != ' ' && t[i] != 'T') throw Fehlerhaft("");
            while (i < t.size() && t[i] == ' ') ++i;
            if (i < t.size() && t[i] == 'T') ++i;
            stunde = Ziffern(t, i, 1, 2);
            Zeichen(t, i, ':');
            minute = Ziffern(t, i, 2, 2);
            if (i < t.size() && t[i] == ':') {
                ++i;
                sekunde = Ziffern(t, i, 2, 2);
                if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
                    ++i;
                    Ziffern(t, i, 1, 9);
                }
            }
            if (i < t.size() && t[i] == 'Z') {
                versatzMinuten = 0;
                ++i;
            } else if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
                const int vorzeichen = t[i++] == '-' ? -1 : 1;
                const int h = Ziffern(t, i, 2, 2);
                if (i < t.size() && t[i] == ':') ++i;
                const int m = Ziffern(t, i, 2, 2);
                if (h > 14 || m > 59) throw Fehlerhaft("");
                versatzMinuten = vorzeichen * (h * 60 + m);
            }
            if (i != t.size() || stunde > 23 || minute > 59 || sekunde > 60) throw Fehlerhaft("");
        }
        std::string ergebnis = std::to_string(jahr) + "-" + ZweiStellen(monat) + "-" +
                               ZweiStellen(tag) + " " + ZweiStellen(stunde) + ":" + ZweiStellen(minute);
        if (!IstZeitpunkt(ergebnis)) throw Fehlerhaft("");
        if (versatzMinuten) {
            // The journal keeps local clock time, as the entry dialog shows it.
            std::tm utc{};
            utc.tm_year = jahr - 1900;
            utc.tm_mon = monat - 1;
            utc.tm_mday = tag;
            utc.tm_hour = stunde;
            utc.tm_min = minute - *versatzMinuten;
            const std::time_t zeit = timegm(&utc);
            std::tm lokal{};
            localtime_r(&zeit, &lokal);
            char puffer[32];
            std::strftime(puffer, sizeof puffer, "%Y-%m-%d %H:%M", &lokal);
            ergebnis = puffer;
        }
        return ergebnis;
    } catch (const Fehlerhaft&) {
        throw Fehlerhaft(grund);
    }
}

}  // namespace

std::string CsvAusgabe(const TAnsatz& ansatz, const std::vector<TEintrag>& eintraege) {
    std::string aus(kBom);
    Zeile(aus, {"Zeitpunkt", "Tag", "Mostgewicht °Oe", "Alkohol Vol%", "vergoren %", "Temperatur °C",
                "Säure g/l", "pH", "SO2 frei mg/l", "Maßnahme", "Menge", "Einheit", "Notiz"});
    for (const TEintrag& e : eintraege) {
        const TAbgeleitet a = Ableiten(ansatz, e);
        Zeile(aus, {e.Zeitpunkt, a.Tage ? std::to_string(*a.Tage) : std::string(), Zahl(e.Mostgewicht),
                    Gerundet(a.Alkohol), Gerundet(a.Vergaerungsgrad), Zahl(e.Temperatur),
                    Zahl(e.Saeure), Zahl(e.Ph), Zahl(e.So2Frei), std::string(MassnahmeName(e.Massnahme)),
                    Zahl(e.Menge), std::string(MassnahmeEinheit(e.Massnahme)), Notiz(e.Notiz)});
    }
    return aus;
}

TCsvLesung CsvLesen(std::string_view bytes) {
    TCsvLesung lesung;
    lesung.Kodierung = "UTF-8";
    std::string text;
    const auto fehler = [&lesung](int zeile, std::string grund) {
        lesung.FehlerZeile = zeile;
        lesung.Fehler = std::move(grund);
        lesung.Eintraege.clear();
        return lesung;
    };
    const bool bom = bytes.starts_with(kBom);
    if (bom) bytes.remove_prefix(kBom.size());
    int mehrbytig = 0;
    const std::size_t bruch = KeinUtf8Ab(bytes, mehrbytig);
    if (bruch == std::string_view::npos) {
        text = bytes;
    } else if (bom || mehrbytig > 0) {
        // UTF-8 up to a byte that is none: read as Windows-1252, every
        // umlaut before it would turn into two wrong letters.
        const int zeile = 1 + int(std::count(bytes.begin(), bytes.begin() + std::ptrdiff_t(bruch), '\n'));
        return fehler(zeile, "Die Datei ist weder ganz UTF-8 noch Windows-1252: ein Zeichen dieser Zeile "
                             "ist kein UTF-8.");
    } else {
        lesung.Kodierung = "Windows-1252";
        text = AusWindows1252(bytes);
    }
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return fehler(1, "Die Datei ist leer.");

    lesung.Trenner = TrennerErkennen(text);
    const std::vector<TSatz> saetze = Saetze(text, lesung.Trenner);
    const TSatz& kopf = saetze.front();
    if (kopf.offen) return fehler(1, "Ein Anführungszeichen der Kopfzeile wird nicht geschlossen.");

    std::vector<TArt> arten;
    bool vergeben[int(TArt::Notiz) + 1] = {};
    for (const std::string& roh : kopf.felder) {
        const std::string name = Ohne(roh);
        TArt art = ArtDerSpalte(name);
        std::string bedeutung(Bedeutung(art));
        if (art != TArt::Keine && vergeben[int(art)]) {
            art = TArt::Keine;
            bedeutung = "nicht verwendet (doppelt)";
        }
        vergeben[int(art)] = true;
        arten.push_back(art);
        lesung.Spalten.push_back("„" + name + "“ → " + bedeutung);
    }
    // A lone date or time column holds the whole time.
    const bool getrennt = vergeben[int(TArt::Datum)] && vergeben[int(TArt::Uhrzeit)] &&
                          !vergeben[int(TArt::Zeitpunkt)];
    for (std::size_t s = 0; s < arten.size() && !getrennt; ++s) {
        if (arten[s] != TArt::Datum && arten[s] != TArt::Uhrzeit) continue;
        const bool frei = !vergeben[int(TArt::Zeitpunkt)];
        arten[s] = frei ? TArt::Zeitpunkt : TArt::Keine;
        vergeben[int(TArt::Zeitpunkt)] = true;
        lesung.Spalten[s] = "„" + Ohne(kopf.felder[s]) + "“ → " +
                            (frei ? "Zeitpunkt" : "nicht verwendet (doppelt)");
    }
    if (!vergeben[int(TArt::Zeitpunkt)] && !getrennt)
        return fehler(1, "Keine Spalte für den Zeitpunkt gefunden (Zeitpunkt, Datum, Zeit, Date oder "
                         "Time).");
    bool messwerte = false;
    for (const TArt art : arten)
        messwerte = messwerte || (art != TArt::Keine && art != TArt::Zeitpunkt &&
                                  art != TArt::Datum && art != TArt::Uhrzeit);
    if (!messwerte) return fehler(1, "Keine Spalte mit Messwerten, Maßnahmen oder Notizen gefunden.");

    // The decimal separator: a point where commas separate the fields,
    // otherwise whichever the numbers use.
    lesung.Dezimal = lesung.Trenner == ',' ? '.' : ',';
    if (lesung.Trenner == ';') {
        bool komma = false, punkt = false;
        for (std::size_t z = 1; z < saetze.size(); ++z)
            for (std::size_t s = 0; s < arten.size() && s < saetze[z].felder.size(); ++s)
                if (IstZahlArt(arten[s])) {
                    komma = komma || saetze[z].felder[s].find(',') != std::string::npos;
                    punkt = punkt || saetze[z].felder[s].find('.') != std::string::npos;
                }
        if (punkt && !komma) lesung.Dezimal = '.';
    }
    const Separators zahlen{char32_t(lesung.Dezimal), U'\0'};
    // "1.500" in a German spreadsheet is 1500, with a decimal point 1.5: where
    // the file does not tell, such a figure is not guessed at. A density
    // always has its three decimals.
    const bool punktMehrdeutig = lesung.Trenner == ';' && lesung.Dezimal == '.';
    const auto mehrdeutig = [](std::string_view w) {
        if (!w.empty() && w.front() == '-') w.remove_prefix(1);
        const auto punkt = w.find('.');
        if (punkt == std::string_view::npos || punkt == 0 || punkt > 3 || w.size() - punkt != 4) return false;
        return std::all_of(w.begin(), w.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
    };

    for (std::size_t z = 1; z < saetze.size(); ++z) {
        const TSatz& satz = saetze[z];
        bool leer = true;
        for (const std::string& f : satz.felder) leer = leer && Ohne(f).empty();
        if (leer) continue;
        if (satz.offen) return fehler(satz.zeile, "Ein Anführungszeichen wird nicht geschlossen.");
        if (satz.felder.size() != arten.size())
            return fehler(satz.zeile, "Die Zeile hat " + std::to_string(satz.felder.size()) +
                                          " Felder, die Kopfzeile " + std::to_string(arten.size()) + ".");
        TEintrag e;
        std::string datum, uhrzeit;
        std::optional<double> oechsle, ausDichte, ausBrix;
        try {
            for (std::size_t s = 0; s < arten.size(); ++s) {
                const std::string wert = Ohne(satz.felder[s]);
                if (wert.empty() || arten[s] == TArt::Keine) continue;
                const std::string spalte = "Spalte „" + Ohne(kopf.felder[s]) + "“: ";
                double zahl = 0;
                if (IstZahlArt(arten[s])) {
                    if (punktMehrdeutig && arten[s] != TArt::Dichte && mehrdeutig(wert))
                        throw Fehlerhaft(spalte + "„" + wert +
                                         "“ ist mehrdeutig: Tausenderpunkt oder Dezimalpunkt? Bitte in "
                                         "der Tabelle ohne Tausenderpunkt speichern.");
                    try {
                        zahl = ParseDouble(wert, zahlen);
                    } catch (const CalcFailure&) {
                        throw Fehlerhaft(spalte + "„" + wert + "“ ist keine Zahl" +
                                         (lesung.Dezimal == ',' ? " (mit Dezimalkomma)." : " (mit Dezimalpunkt)."));
                    }
                }
                try {
                    switch (arten[s]) {
                        case TArt::Zeitpunkt: e.Zeitpunkt = Zeitpunkt(wert); break;
                        case TArt::Datum: datum = wert; break;
                        case TArt::Uhrzeit: uhrzeit = wert; break;
                        case TArt::Oechsle: oechsle = MostgewichtAus(Skala::Oechsle, zahl).Oechsle; break;
                        case TArt::Dichte: ausDichte = MostgewichtAus(Skala::Dichte, zahl).Oechsle; break;
                        case TArt::Brix: ausBrix = MostgewichtAus(Skala::Brix, zahl).Oechsle; break;
                        case TArt::Temperatur: e.Temperatur = zahl; break;
                        case TArt::Saeure: e.Saeure = zahl; break;
                        case TArt::Ph: e.Ph = zahl; break;
                        case TArt::So2: e.So2Frei = zahl; break;
                        case TArt::Menge: e.Menge = zahl; break;
                        case TArt::Notiz:
                            e.Notiz = satz.felder[s];
                            if (e.Notiz.size() > 1 && e.Notiz.front() == '\'' && WieFormel(e.Notiz.substr(1)))
                                e.Notiz.erase(0, 1);
                            break;
                        case TArt::Massnahme: {
                            const auto m = MassnahmeAusName(wert);
                            if (!m) throw Fehlerhaft("„" + wert + "“ ist keine Maßnahme");
                            e.Massnahme = *m;
                            break;
                        }
                        case TArt::Keine: break;
                    }
                } catch (const Fehlerhaft& f) {
                    throw Fehlerhaft(spalte + f.what() + ".");
                } catch (const CalcFailure& f) {
                    throw Fehlerhaft(spalte + f.what() + ".");
                }
            }
            if (getrennt) {
                if (datum.empty()) throw Fehlerhaft("Das Datum fehlt.");
                e.Zeitpunkt = Zeitpunkt(datum + (uhrzeit.empty() ? "" : " " + uhrzeit));
            }
            if (e.Zeitpunkt.empty()) throw Fehlerhaft("Der Zeitpunkt fehlt.");
            // One must weight: Oechsle as read, else from density, else from Brix.
            e.Mostgewicht = oechsle ? oechsle : ausDichte ? ausDichte : ausBrix;
            EintragPruefen(e);
        } catch (const Fehlerhaft& f) {
            std::string grund = f.what();
            if (!grund.empty() && grund.back() != '.') grund += '.';
            return fehler(satz.zeile, grund);
        } catch (const JournalFailure& f) {
            return fehler(satz.zeile, f.what());
        }
        lesung.Eintraege.push_back(std::move(e));
    }
    return lesung;
}

}  // namespace zarnikel
