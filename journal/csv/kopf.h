#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/csv.h"

// The header row: the words of each column's name and what the column is
// taken for.
namespace zarnikel::csv {

enum class TArt {
    Keine,
    Zeitpunkt,
    Datum,
    Uhrzeit,
    Mostgewicht,
    Temperatur,
    TempEinheit,
    Saeure,
    Ph,
    So2,
    Massnahme,
    Menge,
    Notiz
};

// What the header says of a column; `genannt`: the header names the unit,
// otherwise the values or a unit column may still tell it.
struct TKopf {
    TArt art = TArt::Keine;
    TCsvEinheit einheit = TCsvEinheit::Keine;
    bool genannt = false;
    bool nurGravity = false;  // "gravity" alone: density or, as some hydrometers report, Plato
};

// The header name's words in lower case; "°" and punctuation separate them.
// A camelCase name ("createdOn", "logTime") gives its parts as well as the
// whole, while "pH" or "SG" stay one word.
std::vector<std::string> Woerter(std::string_view name);

// What a column is taken for, by its header name.
TKopf KopfDerSpalte(std::string_view name);

// The kinds whose values are numbers.
bool IstZahlArt(TArt art);

// "C", "°F", "kelvin" and the like, as a unit column holds them.
std::optional<TCsvEinheit> TemperaturEinheit(std::string_view roh);

// What the preview says a column is taken for: "Temperatur °C (aus °F)".
// `einheitSpalte`: the header of the unit column; `schraegstrich`: the
// column's dates are slash dates, read in `folge`.
std::string Bedeutung(TArt art, TCsvEinheit einheit, std::string_view einheitSpalte,
                      std::optional<TDatumsfolge> folge, bool schraegstrich);

}  // namespace zarnikel::csv
