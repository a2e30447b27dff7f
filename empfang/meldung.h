#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zarnikel::empfang {

// A payload that is no reading the journal can take; what() says why, in
// German, without repeating what was sent beyond the field's name.
class TUngueltig : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A reading without the token the receiver is set to expect.
class TFalscherToken : public TUngueltig {
public:
    using TUngueltig::TUngueltig;
};

enum class TSchwereEinheit { Dichte, Plato };

// One reading as a hydrometer sends it, checked and converted to the
// journal's units.
struct TMeldung {
    std::string Id;  // a numeric ID in decimal, a text ID in lower case
    std::string Name;
    std::optional<std::string> Token;
    double Schwere = 0;                                 // "gravity" as sent
    TSchwereEinheit Einheit = TSchwereEinheit::Dichte;  // as it was read
    // The reading names its unit itself.
    bool EinheitGenannt = false;
    // Named, or a value only this unit allows: a density device always
    // stays within the °Plato range, so only °Plato is ever told by the value.
    bool EinheitEindeutig = false;
    double Mostgewicht = 0;           // °Oe, to 0.01
    double Temperatur = 0;            // °C, to 0.01 when converted
    std::optional<double> Batterie;   // V
    std::optional<double> Winkel;     // degrees from the vertical
    std::optional<double> Intervall;  // s until the next reading
    std::optional<double> Rssi;       // dBm
    // "velocity", the device's own estimate of the gravity's change per
    // day, as sent; only a plausible one is kept.
    std::optional<double> Geschwindigkeit;
    // The reading as compact JSON, to be stored in place of what was sent:
    // the fields above as read, in the shape it came in, never the token.
    // MeldungLesen reads it back to the same reading, less the token.
    std::string Roh;
};

// Reads the JSON of one reading, in one of two shapes. The classic one: an
// object with "name", "ID", "temperature" and "gravity", and optionally
// "token", "angle", "temp_units" (C, F or K), "battery", "interval", "RSSI"
// (or "rssi"), "velocity", "corr-gravity", "run-time" and the gravity unit
// (G or P) under "gravity-unit", "gravity-units" or "gravity-format". The
// custom stream, told by "temp" in place of "temperature": "name", "temp",
// "gravity", and optionally "token", "temp_unit" (C, F or K),
// "gravity_unit" (G or P) and "battery"; it has no ID of its own, so its ID
// is "name-" and 16 hex digits of a hash of the name, the same for the same
// name; its numbers may come as a text that is all one JSON number
// ("1.050", not " 1.05" or "1,05"). Fields it does not know are passed over. Throws
// TUngueltig; with `token` not empty, TFalscherToken for a reading that does
// not carry it, before any other field is looked at. A reading that names
// no unit is read in `einheit`, the device's; without one, a value within
// the density range is taken for a density and any other for °Plato.
TMeldung MeldungLesen(std::string_view json, std::string_view token = {},
                      std::optional<TSchwereEinheit> einheit = std::nullopt);

// A device's name as a log line or the window may show it: control
// characters (C0, DEL, C1), the line and paragraph separators and the
// bidirectional marks, embeddings, overrides and isolates (U+061C,
// U+200E/U+200F, U+202A to U+202E, U+2066 to U+2069), which could break a
// line or make a name read as another, are shown as "\u{202E}" in the log,
// with a backslash itself doubled there, and as U+FFFD in the window. Bytes
// that are not UTF-8 become U+FFFD in both.
std::string NameFuerLog(std::string_view name);
std::string NameFuerAnzeige(std::string_view name);

}  // namespace zarnikel::empfang
