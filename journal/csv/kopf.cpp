#include "journal/csv/kopf.h"

#include <initializer_list>

#include "journal/csv/text.h"

namespace zarnikel::csv {

std::vector<std::string> Woerter(std::string_view name) {
    std::vector<std::string> woerter;
    std::string wort;
    const auto fertig = [&] {
        if (wort.empty()) return;
        woerter.push_back(Klein(wort));
        std::vector<std::string> teile;
        std::size_t von = 0;
        for (std::size_t i = 1; i + 1 < wort.size(); ++i) {
            // "createdOn", "HTTPTime": a capital that starts a lower-case run after a letter.
            const bool buchstabeDavor = IstKlein(wort[i - 1]) || IstGross(wort[i - 1]);
            if (IstGross(wort[i]) && IstKlein(wort[i + 1]) && buchstabeDavor) {
                teile.push_back(Klein(wort.substr(von, i - von)));
                von = i;
            }
        }
        if (von > 0) {
            teile.push_back(Klein(wort.substr(von)));
            woerter.insert(woerter.end(), teile.begin(), teile.end());
        }
        wort.clear();
    };
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (b == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) == 0xB0) {
            fertig();  // "°"
            ++i;
        } else if (b >= 0x80 || (b >= '0' && b <= '9') || IstKlein(char(b)) || IstGross(char(b))) {
            wort += char(b);
        } else {
            fertig();
        }
    }
    fertig();
    return woerter;
}

TKopf KopfDerSpalte(std::string_view name) {
    const std::vector<std::string> woerter = Woerter(name);
    const auto hat = [&](std::initializer_list<std::string_view> liste) {
        for (const std::string& w : woerter)
            for (const std::string_view l : liste)
                if (w == l) return true;
        return false;
    };
    const auto kopf = [](TArt art, TCsvEinheit einheit = TCsvEinheit::Keine, bool genannt = false) {
        return TKopf{art, einheit, genannt, false};
    };
    if (hat({"zeitpunkt", "timestamp", "datetime", "zeitstempel", "created", "createdon",
             "createdat"}))
        return kopf(TArt::Zeitpunkt);
    const bool datum = hat({"datum", "date"}), zeit = hat({"zeit", "time", "uhrzeit"});
    if (datum && zeit) return kopf(TArt::Zeitpunkt);
    if (datum) return kopf(TArt::Datum);
    if (zeit) return kopf(TArt::Uhrzeit);
    const bool temp = hat({"temperatur", "temperature", "temp"});
    // "temp_units", "temp_format": the unit of the temperature beside it.
    if (hat({"unit", "units", "format"}) && (temp || woerter.size() == 1))
        return kopf(TArt::TempEinheit);
    if (hat({"oechsle", "öchsle", "oe"}))
        return kopf(TArt::Mostgewicht, TCsvEinheit::Oechsle, true);
    if (hat({"mostgewicht"})) return kopf(TArt::Mostgewicht, TCsvEinheit::Oechsle);
    if (hat({"sg", "dichte", "density", "specific"}))
        return kopf(TArt::Mostgewicht, TCsvEinheit::Dichte, true);
    if (hat({"gravity"})) return TKopf{TArt::Mostgewicht, TCsvEinheit::Dichte, false, true};
    if (hat({"brix", "bx"})) return kopf(TArt::Mostgewicht, TCsvEinheit::Brix, true);
    if (hat({"plato"})) return kopf(TArt::Mostgewicht, TCsvEinheit::Plato, true);
    const bool allein = woerter.size() == 1;
    if (hat({"fahrenheit"}) || ((temp || allein) && hat({"f"})))
        return kopf(TArt::Temperatur, TCsvEinheit::Fahrenheit, true);
    if (hat({"celsius"}) || ((temp || allein) && hat({"c"})))
        return kopf(TArt::Temperatur, TCsvEinheit::Celsius, true);
    if (hat({"kelvin"}) || (temp && hat({"k"})))
        return kopf(TArt::Temperatur, TCsvEinheit::Kelvin, true);
    // Total SO2 would land in the free SO2's field: left out.
    if (hat({"gesamt", "total"})) return kopf(TArt::Keine);
    if (temp) return kopf(TArt::Temperatur, TCsvEinheit::Celsius);
    if (hat({"säure", "saeure", "acid", "acidity", "ta"})) return kopf(TArt::Saeure);
    if (hat({"ph"})) return kopf(TArt::Ph);
    if (hat({"so2"})) return kopf(TArt::So2);
    if (hat({"maßnahme", "massnahme"})) return kopf(TArt::Massnahme);
    if (hat({"menge", "amount"})) return kopf(TArt::Menge);
    if (hat({"notiz", "note", "notes", "bemerkung", "kommentar", "comment", "comments"}))
        return kopf(TArt::Notiz);
    return kopf(TArt::Keine);
}

bool IstZahlArt(TArt art) {
    switch (art) {
        case TArt::Mostgewicht:
        case TArt::Temperatur:
        case TArt::Saeure:
        case TArt::Ph:
        case TArt::So2:
        case TArt::Menge:
            return true;
        default:
            return false;
    }
}

std::optional<TCsvEinheit> TemperaturEinheit(std::string_view roh) {
    std::string t = Klein(Ohne(roh));
    if (t.starts_with("\xC2\xB0")) t.erase(0, 2);
    if (t == "c" || t == "celsius") return TCsvEinheit::Celsius;
    if (t == "f" || t == "fahrenheit") return TCsvEinheit::Fahrenheit;
    if (t == "k" || t == "kelvin") return TCsvEinheit::Kelvin;
    return std::nullopt;
}

std::string Bedeutung(TArt art, TCsvEinheit einheit, std::string_view einheitSpalte,
                      std::optional<TDatumsfolge> folge, bool schraegstrich) {
    switch (art) {
        case TArt::Zeitpunkt:
        case TArt::Datum: {
            const std::string name = art == TArt::Zeitpunkt ? "Zeitpunkt" : "Datum";
            if (!schraegstrich) return name;
            if (!folge) return name + " (Tag oder Monat zuerst?)";
            return name + (*folge == TDatumsfolge::TagZuerst ? " (Tag zuerst)" : " (Monat zuerst)");
        }
        case TArt::Uhrzeit:
            return "Uhrzeit";
        case TArt::Mostgewicht:
            switch (einheit) {
                case TCsvEinheit::Dichte:
                    return "Mostgewicht °Oe (aus der Dichte)";
                case TCsvEinheit::Brix:
                    return "Mostgewicht °Oe (aus Brix)";
                case TCsvEinheit::Plato:
                    return "Mostgewicht °Oe (aus Plato)";
                default:
                    return "Mostgewicht °Oe";
            }
        case TArt::Temperatur:
            switch (einheit) {
                case TCsvEinheit::Fahrenheit:
                    return "Temperatur °C (aus °F)";
                case TCsvEinheit::Kelvin:
                    return "Temperatur °C (aus K)";
                case TCsvEinheit::LautSpalte:
                    return "Temperatur °C (Einheit laut „" + std::string(einheitSpalte) + "“)";
                default:
                    return "Temperatur °C";
            }
        case TArt::TempEinheit:
            return "Einheit der Temperatur";
        case TArt::Saeure:
            return "Säure g/l";
        case TArt::Ph:
            return "pH";
        case TArt::So2:
            return "SO2 frei mg/l";
        case TArt::Massnahme:
            return "Maßnahme";
        case TArt::Menge:
            return "Menge";
        case TArt::Notiz:
            return "Notiz";
        case TArt::Keine:
            break;
    }
    return "nicht verwendet";
}

}  // namespace zarnikel::csv
