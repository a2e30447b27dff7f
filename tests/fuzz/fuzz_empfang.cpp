// Arbitrary bytes as what a connection to the receiver brings, cut into
// pieces as the network might deliver them: the framing gives the same
// answer however the bytes are cut, never reads past its limits, and a
// reading it passes on is either refused with a reason or lies in the
// journal's ranges, and what is stored of it is small, holds no token and
// reads back the same; a name made safe to show has no control left.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "calc/messwerte.h"
#include "empfang/anfrage.h"
#include "empfang/meldung.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

bool Innen(const zarnikel::TBereich& b, double wert) { return wert >= b.min && wert <= b.max; }

bool Gleich(const zarnikel::empfang::TMeldung& a, const zarnikel::empfang::TMeldung& b) {
    return a.Id == b.Id && a.Name == b.Name && a.Schwere == b.Schwere && a.Einheit == b.Einheit &&
           a.EinheitGenannt == b.EinheitGenannt && a.EinheitEindeutig == b.EinheitEindeutig &&
           a.Mostgewicht == b.Mostgewicht && a.Temperatur == b.Temperatur &&
           a.Batterie == b.Batterie && a.Winkel == b.Winkel && a.Intervall == b.Intervall &&
           a.Rssi == b.Rssi && a.Geschwindigkeit == b.Geschwindigkeit && a.Roh == b.Roh;
}

// No byte below 0x20 or DEL, and none of the bidirectional controls' UTF-8.
bool Sicher(std::string_view name) {
    for (const unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return false;
    for (const std::string_view z : {"\xe2\x80\xae", "\xe2\x81\xa6", "\xe2\x80\x8f", "\xc2\x85"})
        if (name.find(z) != std::string_view::npos) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zarnikel;
    using namespace zarnikel::empfang;
    // The first byte sets the size of the pieces.
    std::size_t stueck = size > 0 ? data[0] % 64 + 1 : 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + (size > 0),
                                 size - (size > 0));

    TAnfrageLeser ganz;
    ganz.Hinzu(bytes);
    ganz.Ende();
    TAnfrageLeser stueckweise;
    for (std::size_t i = 0;
         i < bytes.size() && stueckweise.Stand() == TAnfrageLeser::TStand::Weiter; i += stueck)
        stueckweise.Hinzu(bytes.substr(i, stueck));
    stueckweise.Ende();
    Check(ganz.Stand() == stueckweise.Stand());
    Check(ganz.Status() == stueckweise.Status());
    Check(ganz.Koerper() == stueckweise.Koerper());
    Check(ganz.Koerper().size() <= kMaxAnfrage);
    Check((ganz.Stand() == TAnfrageLeser::TStand::Fehler) == (ganz.Status() != 0));

    // The bytes themselves as a payload, and what the framing passed on.
    for (const std::string_view json : {bytes, ganz.Koerper()}) {
        try {
            const TMeldung m = MeldungLesen(json, size % 2 ? "geheim" : "");
            Check(!m.Name.empty() && !m.Id.empty());
            Check(Innen(bereich::Mostgewicht, m.Mostgewicht) &&
                  Innen(bereich::Temperatur, m.Temperatur));
            Check(m.Mostgewicht == AufStellen(m.Mostgewicht, 2));
            Check(!m.Batterie || Innen(bereich::Batterie, *m.Batterie));
            Check(size % 2 == 0 || m.Token == "geheim");
            Check(m.Roh.size() < 2048);
            const TMeldung gespeichert = MeldungLesen(m.Roh);
            Check(Gleich(gespeichert, m) && !gespeichert.Token);
        } catch (const TUngueltig& e) {
            Check(e.what()[0] != '\0');
        }
    }
    Check(Sicher(NameFuerLog(bytes)) && Sicher(NameFuerAnzeige(bytes)));
    return 0;
}
