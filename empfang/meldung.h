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
};

// Reads the JSON of one reading: an object with "name", "ID", "temperature"
// and "gravity", and optionally "token", "angle", "temp_units" (C, F or K),
// "battery", "interval", "RSSI", "corr-gravity", "run-time" and the gravity
// unit (G or P) under "gravity-unit", "gravity-units" or "gravity-format".
// Fields it does not know are passed over. Throws TUngueltig; with `token`
// not empty, TFalscherToken for a reading that does not carry it, before
// any other field is looked at. A reading that names no unit is read in
// `einheit`, the device's; without one, a value within the density range
// is taken for a density and any other for °Plato.
TMeldung MeldungLesen(std::string_view json, std::string_view token = {},
                      std::optional<TSchwereEinheit> einheit = std::nullopt);

}  // namespace zarnikel::empfang
