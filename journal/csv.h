#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/gaerprotokoll.h"

namespace zarnikel {

// A batch's entries as a spreadsheet in a German locale opens them: UTF-8
// with a byte order mark, ";" between fields, decimal comma, times as
// "YYYY-MM-DD HH:MM", a German header row, fields holding ";", '"' or a line
// break in quotes (RFC 4180), lines ending in CR LF. Readings keep every
// digit they have, so that reading the file back gives the same values.
std::string CsvAusgabe(const TAnsatz& ansatz, const std::vector<TEintrag>& eintraege);

// The unit a temperature or must-weight column is read in. `LautSpalte`: a
// column beside the readings names each row's temperature unit (C, F or K).
enum class TCsvEinheit {
    Keine,
    Celsius,
    Fahrenheit,
    Kelvin,
    LautSpalte,
    Oechsle,
    Dichte,
    Brix,
    Plato
};

// Slash dates like 11/1/2026 are written day first or month first.
enum class TDatumsfolge { TagZuerst, MonatZuerst };

// "°C", "°F", "K", "°Oe", "Dichte", "°Brix", "°Plato"; "laut Spalte" for a
// unit column.
std::string_view EinheitName(TCsvEinheit einheit);

// What the user chose in the preview, over what the file suggests.
struct TCsvWahl {
    std::map<std::size_t, TCsvEinheit> Einheiten;  // by column, from 0
    std::optional<TDatumsfolge> Datumsfolge;       // asked for only where the dates leave it open
};

// How one column was understood.
struct TCsvSpalte {
    std::string Kopf;       // the header as in the file
    std::string Bedeutung;  // "Zeitpunkt", "Temperatur °C (aus °F)", "nicht verwendet (doppelt)"
    TCsvEinheit Einheit = TCsvEinheit::Keine;  // as read: found in the file, or chosen
    std::vector<TCsvEinheit> Wahl;   // the units it may be read in; empty: nothing to choose
    std::vector<std::string> Werte;  // the first three values as stored, as text
    // "„Temp“ → Temperatur °C: 17,8 · 18,1 · 18,3"
    std::string Text() const;
};

// What a CSV file holds for the journal, before anything is written.
struct TCsvLesung {
    std::string Kodierung;  // "UTF-8" or "Windows-1252"
    char Trenner = ';';
    char Dezimal = ',';
    // Every column in file order.
    std::vector<TCsvSpalte> Spalten;
    // Slash dates whose column does not tell day from month; then the order
    // is to be chosen, and until it is, nothing is taken.
    bool DatumsfolgeOffen = false;
    std::optional<TDatumsfolge> Datumsfolge;  // the order the slash dates were read in
    // The readings of every good row, in file order, without ansatz id.
    std::vector<TEintrag> Eintraege;
    // The first row that cannot be taken: its line in the file (from 1, the
    // header being line 1) and the reason in German. While there is one,
    // nothing of the file is to be imported.
    std::optional<int> FehlerZeile;
    std::string Fehler;
};

// Reads a CSV file's bytes: UTF-8 with or without byte order mark, or
// Windows-1252; ";" or "," between fields; a decimal point or comma. Columns
// are found by their header names in any order and case: the time (or a date
// and a time column), the must weight as Oechsle, as density (SG, gravity,
// Dichte: 1.0xx) or as Brix or Plato, the temperature in °C, °F or K, acid,
// pH, free SO2, a measure with its amount, and a note. A reading converted
// from another unit is stored to 0.01. Never throws for the content.
TCsvLesung CsvLesen(std::string_view bytes, const TCsvWahl& wahl = {});

// The rows one file may bring, the header aside: a logger writing every
// minute for four months, and what the journal's window still shows at
// once. A longer file is refused before its rows are read.
inline constexpr std::size_t kCsvHoechstensZeilen = 200000;

}  // namespace zarnikel
