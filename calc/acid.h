#pragma once

#include <string>
#include <string_view>

#include "calc/number_text.h"

namespace zarnikel {

// The acid page's state; the main window keeps the one instance for the life
// of the program, and nothing resets it.
struct TSaeureWerte {
    double SaeureDifferenz = 0;
    double SaeureDiffIns = 0;
    double SaeureAnsatzMenge = 0;
    double SaeureGewuenscht = 0;
    double SaeureVorhanden = 0;
    double MilchSaeure80 = 0;
    double Calziumcarbonat = 0;
};

// What the acid calculations may do with the acid page; fields are named by
// their control names, and every operation takes effect at once.
class TSaeureSeite {
public:
    virtual ~TSaeureSeite() = default;
    virtual std::string Text(std::string_view field) const = 0;
    virtual void SetText(std::string_view field, std::string_view text) = 0;
    virtual void ShowMessage(std::string_view text, std::string_view caption) = 0;
};

// Difference step: resets the four amounts to "0", stores the inputs and the
// difference; a failure shows the error box. Returns whether it succeeded.
bool SaeureDiffBerechnen(TSaeureWerte&, TSaeureSeite&, Separators);
void SaeureDiffBerechnen(TSaeureWerte&, TSaeureSeite&);

// Increase step: lactic acid up to its limit, the rest as citric or malic
// acid. Returns whether it succeeded.
bool SaeureBerechnen(TSaeureWerte&, TSaeureSeite&, Separators);
bool SaeureBerechnen(TSaeureWerte&, TSaeureSeite&);

// Decrease step: calcium carbonate. Its failures pass to the caller.
void SaeureWenigerBerechnen(TSaeureWerte&, TSaeureSeite&, Separators);
void SaeureWenigerBerechnen(TSaeureWerte&, TSaeureSeite&);

// The "Berechnen" button of the acid page. Returns whether the page shows
// the figures of its inputs now.
bool btSaeureWenigerBerechnenClick(TSaeureWerte&, TSaeureSeite&, Separators);
bool btSaeureWenigerBerechnenClick(TSaeureWerte&, TSaeureSeite&);

}  // namespace zarnikel
