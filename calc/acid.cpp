#include "calc/acid.h"

#include <cmath>
#include <exception>

#include "calc/failures.h"

namespace zarnikel {
namespace {

constexpr const char* kErrorText = "Fehler beim Berechnen. Bitte eingetragene Werte überprüfen !";

// Grams of acid per litre raised with lactic acid at most; compared and
// subtracted at extended precision.
constexpr long double kLacticLimit = 2.8L;
// The same limit where it multiplies the volume: the nearest double.
constexpr double kLacticLimitDouble = 2.8;
constexpr long double kLacticMlPerGram = 1.25L;
constexpr long double kCarbonatePerGram = 0.67L;

}  // namespace

bool SaeureDiffBerechnen(TSaeureWerte& w, TSaeureSeite& seite, Separators separators) {
    try {
        for (const char* field :
             {"EditMilchSaeure80", "EditZitSaeure", "EditAndereSaeure", "EditCalziumcarbonat"})
            seite.SetText(field, "0");
        // Read in reverse page order; each value is kept as soon as it parses.
        w.SaeureGewuenscht = ParseDouble(seite.Text("EditSaeureGewuenscht"), separators);
        w.SaeureVorhanden = ParseDouble(seite.Text("EditSaeureVorhanden"), separators);
        w.SaeureAnsatzMenge = ParseDouble(seite.Text("EditSaeureAnsatzMenge"), separators);
        w.SaeureDifferenz =
            RoundToDouble(static_cast<long double>(w.SaeureGewuenscht) - w.SaeureVorhanden);
        w.SaeureDiffIns =
            RoundToDouble(static_cast<long double>(w.SaeureDifferenz) * w.SaeureAnsatzMenge);
        return true;
    } catch (const std::exception&) {  // every failure, not only the arithmetic
        seite.ShowMessage(kErrorText, "Fehler");
        return false;
    }
}

void SaeureDiffBerechnen(TSaeureWerte& w, TSaeureSeite& seite) {
    SaeureDiffBerechnen(w, seite, CurrentSeparators());
}

bool SaeureBerechnen(TSaeureWerte& w, TSaeureSeite& seite, Separators separators) {
    double zitronensaeure = 0;
    try {
        if (w.SaeureDifferenz <= kLacticLimit) {
            w.MilchSaeure80 = RoundToDouble(w.SaeureDiffIns * kLacticMlPerGram);
        } else {
            seite.ShowMessage(
                "Weil mehr als 3,5 ml Milchäure pro 1l Wein den Geschmack verändern können, "
                "sollte der Rest Säure z.B. mit Zitronensäure zugesetzt werden. Die Berechnung "
                "erfolgte automatisch.",
                "Säurealarm");
            const double rest = RoundToDouble(w.SaeureDifferenz - kLacticLimit);
            zitronensaeure = RoundToDouble(static_cast<long double>(rest) * w.SaeureAnsatzMenge);
            const double milchsaeure_gramm =
                RoundToDouble(static_cast<long double>(kLacticLimitDouble) * w.SaeureAnsatzMenge);
            w.MilchSaeure80 = RoundToDouble(milchsaeure_gramm * kLacticMlPerGram);
        }
    } catch (const std::exception&) {  // every failure, not only the arithmetic
        seite.ShowMessage(kErrorText, "Fehler");
        return false;
    }
    seite.SetText("EditSauereDifferenz", FormatNumber(w.SaeureDifferenz, separators));
    seite.SetText("EditSauereDiffIns", FormatNumber(w.SaeureDiffIns, separators));
    seite.SetText("EditMilchSaeure80", FormatNumber(w.MilchSaeure80, separators));
    seite.SetText("EditZitSaeure", FormatNumber(zitronensaeure, separators));
    seite.SetText("EditAndereSaeure", FormatNumber(w.SaeureDiffIns, separators));
    return true;
}

bool SaeureBerechnen(TSaeureWerte& w, TSaeureSeite& seite) {
    return SaeureBerechnen(w, seite, CurrentSeparators());
}

void SaeureWenigerBerechnen(TSaeureWerte& w, TSaeureSeite& seite, Separators separators) {
    // From the two state fields, not from SaeureDiffIns, and unrounded inside.
    w.Calziumcarbonat = RoundToDouble(static_cast<long double>(w.SaeureDifferenz) *
                                      w.SaeureAnsatzMenge * kCarbonatePerGram);
    seite.SetText("EditCalziumcarbonat", FormatNumber(std::fabs(w.Calziumcarbonat), separators));
}

void SaeureWenigerBerechnen(TSaeureWerte& w, TSaeureSeite& seite) {
    SaeureWenigerBerechnen(w, seite, CurrentSeparators());
}

bool btSaeureWenigerBerechnenClick(TSaeureWerte& w, TSaeureSeite& seite, Separators separators) {
    // After a failed difference step the stored values mix this click's inputs
    // with an earlier click's; nothing may be computed from them.
    if (!SaeureDiffBerechnen(w, seite, separators)) return false;
    if (w.SaeureDifferenz > 0) return SaeureBerechnen(w, seite, separators);
    // The increase step shows the difference after its box; every other
    // outcome shows it here, so that no earlier click's figure stays beside
    // the new inputs.
    seite.SetText("EditSauereDifferenz", FormatNumber(w.SaeureDifferenz, separators));
    seite.SetText("EditSauereDiffIns", FormatNumber(w.SaeureDiffIns, separators));
    if (w.SaeureDifferenz < 0) SaeureWenigerBerechnen(w, seite, separators);
    return true;
}

bool btSaeureWenigerBerechnenClick(TSaeureWerte& w, TSaeureSeite& seite) {
    return btSaeureWenigerBerechnenClick(w, seite, CurrentSeparators());
}

}  // namespace zarnikel
