#include "calc/enrichment.h"

#include <array>
#include <exception>
#include <string>
#include <utility>

#include "calc/failures.h"
#include "calc/must_weight.h"

namespace zarnikel {
namespace {

// Degrees Oechsle per percent by volume of alcohol, the nearest extended value.
constexpr long double kOechslePerVolPercent = 7.9L;
constexpr long double kCyclamatPower = 40.0L;
constexpr long double kAspartamPower = 180.0L;
constexpr long double kSaccharinPower = 425.0L;

constexpr std::array<std::string_view, 4> kMarkFields{"Editzuckermindiff", "Editzuckermaxdiff",
                                                      "EditAufzuckerMin", "EditAufzuckerMax"};

}  // namespace

TZuckerWerte ZuckerWerteBerechnen(TZuckerSeite& seite, Separators separators) {
    TZuckerWerte w;
    w.AlkTolMin = ParseDouble(seite.Text("AlkTolMinEdit"), separators);
    w.AlkTolMax = ParseDouble(seite.Text("AlkTolMaxEdit"), separators);
    w.MinOe = RoundToDouble(kOechslePerVolPercent * w.AlkTolMin);
    w.MaxOe = RoundToDouble(kOechslePerVolPercent * w.AlkTolMax);
    w.ZuckerMinGl = Oe2gl(w.MinOe);
    w.ZuckerMaxGl = Oe2gl(w.MaxOe);
    w.Mostgewicht = ParseDouble(seite.Text("MostgewichtEdit"), separators);
    w.TatZuckerGl = Oe2gl(w.Mostgewicht);
    w.ZuckerMinDiff = RoundToDouble(static_cast<long double>(w.ZuckerMinGl) - w.TatZuckerGl);
    w.ZuckerMaxDiff = RoundToDouble(static_cast<long double>(w.ZuckerMaxGl) - w.TatZuckerGl);
    w.Ansatzmenge = ParseNumber(seite.Text("MengeEdit"), separators);
    w.AufzuckerMin = RoundToDouble(w.Ansatzmenge * w.ZuckerMinDiff);
    w.AufzuckerMax = RoundToDouble(w.Ansatzmenge * w.ZuckerMaxDiff);
    w.Restsuesse = ParseNumber(seite.Text("RestsuesseEdit"), separators);
    w.RestsuesseMengeMin = RoundToDouble(w.Ansatzmenge * w.Restsuesse);
    w.RestsuesseMengeMax = RoundToDouble(w.Ansatzmenge * w.Restsuesse);
    w.CyclamatMin = RoundToDouble(w.RestsuesseMengeMin / kCyclamatPower);
    w.CyclamatMax = RoundToDouble(w.RestsuesseMengeMax / kCyclamatPower);
    w.AspartamMin = RoundToDouble(w.RestsuesseMengeMin / kAspartamPower);
    w.AspartamMax = RoundToDouble(w.RestsuesseMengeMax / kAspartamPower);
    w.SaccharinMin = RoundToDouble(w.RestsuesseMengeMin / kSaccharinPower);
    w.SaccharinMax = RoundToDouble(w.RestsuesseMengeMax / kSaccharinPower);
    return w;
}

const std::array<std::string_view, 18> kZuckerErgebnisse{
    "EditMinOe",
    "EditMaxOe",
    "EditZuckermingl",
    "EditZuckermaxgl",
    "EditTatZuckerglMin",
    "EditTatZuckerglMax",
    "Editzuckermindiff",
    "Editzuckermaxdiff",
    "EditAufzuckerMin",
    "EditAufzuckerMax",
    "EditRestsuesseMengeMin",
    "EditRestsuesseMengeMax",
    "EditRestsuesseCyclamatMengeMin",
    "EditRestsuesseCyclamatMengeMax",
    "EditRestsuesseAspartamMengeMin",
    "EditRestsuesseAspartamMengeMax",
    "EditRestsuesseSaccharinMengeMin",
    "EditRestsuesseSaccharinMengeMax",
};

void ErgebnisseLeeren(TZuckerSeite& seite) {
    for (const auto field : kMarkFields) seite.SetFontColor(field, FontColor::WindowText);
    for (const auto field : kZuckerErgebnisse) seite.SetText(field, "0");
}

void Berechnen(TZuckerSeite& seite) { Berechnen(seite, CurrentSeparators()); }

void Berechnen(TZuckerSeite& seite, Separators separators) {
    TZuckerWerte w;
    try {
        w = ZuckerWerteBerechnen(seite, separators);
    } catch (const std::exception&) {  // every failure, not only the arithmetic
        seite.ShowMessage("Fehler beim Berechnen. Bitte eingetragene Werte überprüfen !", "Fehler");
        return;
    }

    for (const auto field : kMarkFields) seite.SetFontColor(field, FontColor::WindowText);

    const std::array<double, 18> results{
        w.MinOe,        w.MaxOe,        w.ZuckerMinGl,        w.ZuckerMaxGl,
        w.TatZuckerGl,  w.TatZuckerGl,  w.ZuckerMinDiff,      w.ZuckerMaxDiff,
        w.AufzuckerMin, w.AufzuckerMax, w.RestsuesseMengeMin, w.RestsuesseMengeMax,
        w.CyclamatMin,  w.CyclamatMax,  w.AspartamMin,        w.AspartamMax,
        w.SaccharinMin, w.SaccharinMax};
    for (std::size_t i = 0; i < results.size(); ++i)
        seite.SetText(kZuckerErgebnisse[i], FormatAmount(results[i], separators));

    const bool min_mark = w.ZuckerMinDiff < 0;
    const bool max_mark = w.ZuckerMaxDiff < 0;
    if (!min_mark && !max_mark) return;
    // The marks come only after the box is closed: while it is open the user
    // sees the new figures in the normal colour.
    seite.ShowMessage("Es ist nach der Vergärung evt. schon Restsüße enthalten.", "Restsüße");
    if (min_mark) seite.SetFontColor("Editzuckermindiff", FontColor::Red);
    if (max_mark) seite.SetFontColor("Editzuckermaxdiff", FontColor::Red);
    if (min_mark) seite.SetFontColor("EditAufzuckerMin", FontColor::Red);
    if (max_mark) seite.SetFontColor("EditAufzuckerMax", FontColor::Red);
}

}  // namespace zarnikel
