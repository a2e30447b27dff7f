// Arbitrary bytes as field texts: every text must give a number, a result
// page or the error box, and never leave a page half written.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calc/acid.h"
#include "calc/enrichment.h"
#include "calc/bereich.h"
#include "calc/failures.h"
#include "calc/messen.h"
#include "calc/must_weight.h"
#include "calc/number_text.h"
#include "memory_page.h"

namespace {

using namespace zarnikel;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

constexpr Separators kChoices[] = {
    {U',', U'.'}, {U'.', U','}, {U'\u066B', U'\u066C'}, {U'.', U'\u2019'}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Separators separators = kChoices[data[0] % 4];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    try {
        const long double value = ParseNumber(bytes, separators);
        Check(std::isfinite(value));
        try {
            const double rounded = RoundToDouble(value);
            // Every finite double has a text, and the 15-digit text parses again.
            const std::string text = FormatNumber(rounded, separators);
            Check(std::isfinite(ParseNumber(text, separators)));
            Check(!FormatAmount(rounded, separators).empty());
        } catch (const OverflowFailure&) {
            Check(std::fabs(value) > 1.7e308L);
        }
    } catch (const ConversionFailure&) {
    }

    // The fields that follow the typing: a finite number that every scale
    // takes or refuses with a range failure, or a reason, never anything else.
    try {
        const double wert = FeldWert(bytes, separators);
        Check(std::isfinite(wert));
        for (const Skala skala : {Skala::Oechsle, Skala::Brix, Skala::KMW, Skala::Baume,
                                  Skala::Dichte, Skala::Alkohol}) {
            try {
                const TMostgewichte m = MostgewichtAus(skala, wert, separators);
                Check(m.Oechsle >= -50 && m.Oechsle <= 400 && std::isfinite(m.Baume));
            } catch (const RangeFailure&) {
            }
        }
    } catch (const EingabeFailure& failure) {
        Check(*failure.what() != '\0');
    }

    // The same bytes, split at newlines, as the five inputs of the sugar page.
    testing::MemoryZuckerSeite page;
    const char* const inputs[] = {"AlkTolMinEdit", "AlkTolMaxEdit", "MostgewichtEdit", "MengeEdit",
                                  "RestsuesseEdit"};
    std::size_t start = 0;
    for (const char* field : inputs) {
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        page.texts[field] =
            std::string(bytes.substr(std::min(start, bytes.size()), end - std::min(start, end)));
        start = end + 1;
    }
    page.texts["BrixEdit"] = page.texts["AlkTolMaxEdit"];
    page.writes = 0;
    Berechnen(page, separators);
    const bool failed = !page.boxes.empty() && page.boxes.front().caption == "Fehler";
    Check(failed ? page.writes == 0 && page.boxes.size() == 1 : page.writes == 18);

    // The first three as the acid page's inputs, clicked twice so that the
    // second click starts from the state the first one left.
    testing::MemorySaeureSeite acid;
    acid.texts["EditSaeureAnsatzMenge"] = page.texts["AlkTolMinEdit"];
    acid.texts["EditSaeureVorhanden"] = page.texts["AlkTolMaxEdit"];
    acid.texts["EditSaeureGewuenscht"] = page.texts["MostgewichtEdit"];
    TSaeureWerte werte;
    for (int click = 0; click < 2; ++click) {
        btSaeureWenigerBerechnenClick(werte, acid, separators);
        Check(std::isfinite(werte.SaeureDifferenz) && std::isfinite(werte.SaeureDiffIns) &&
              std::isfinite(werte.MilchSaeure80) && std::isfinite(werte.Calziumcarbonat));
        std::swap(acid.texts["EditSaeureVorhanden"], acid.texts["EditSaeureGewuenscht"]);
    }

    for (const char* selector : {"Oe", "Brix"}) {
        const int before = page.writes;
        try {
            BrixKMWOe(page, selector, separators);
            Check(page.writes == before + 1);
        } catch (const CalcFailure&) {
            Check(page.writes == before);
        }
    }
    return 0;
}
