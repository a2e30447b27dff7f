#pragma once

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

// What a CSV file holds for the journal, before anything is written.
struct TCsvLesung {
    std::string Kodierung;  // "UTF-8" or "Windows-1252"
    char Trenner = ';';
    char Dezimal = ',';
    // How each column was understood, in file order: "Date → Zeitpunkt",
    // "SG → Mostgewicht °Oe (aus der Dichte)", "Batch → nicht verwendet".
    std::vector<std::string> Spalten;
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
// Dichte: 1.0xx) or as Brix or Plato, the temperature, acid, pH, free SO2, a
// measure with its amount, and a note. Never throws for the content.
TCsvLesung CsvLesen(std::string_view bytes);

}  // namespace zarnikel
