// Arbitrary bytes as a CSV file to import: the reader never fails, takes only
// entries the journal accepts, and what it takes survives export and import.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "journal/csv.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zarnikel;
    const TCsvLesung lesung = CsvLesen({reinterpret_cast<const char*>(data), size});
    Check(lesung.FehlerZeile.has_value() != lesung.Fehler.empty());
    if (lesung.FehlerZeile) {
        Check(*lesung.FehlerZeile >= 1 && lesung.Eintraege.empty());
        return 0;
    }
    for (const TEintrag& e : lesung.Eintraege) EintragPruefen(e);  // a throw ends the run
    TAnsatz ansatz;
    ansatz.AngesetztAm = "2024-05-01";
    const TCsvLesung zurueck = CsvLesen(CsvAusgabe(ansatz, lesung.Eintraege));
    Check(!zurueck.FehlerZeile);
    Check(zurueck.Eintraege == lesung.Eintraege);
    return 0;
}
