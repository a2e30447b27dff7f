#include "empfang/anfrage.h"

#include <algorithm>
#include <charconv>

namespace zarnikel::empfang {
namespace {

bool IstLeer(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view OhneRand(std::string_view text) {
    while (!text.empty() && IstLeer(text.front())) text.remove_prefix(1);
    while (!text.empty() && IstLeer(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view OhneCr(std::string_view zeile) {
    if (!zeile.empty() && zeile.back() == '\r') zeile.remove_suffix(1);
    return zeile;
}

// The characters of an HTTP header name.
bool IstNamenszeichen(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool GleichOhneGross(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto klein = [](char c) {
                   return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
               };
               return klein(x) == klein(y);
           });
}

std::string KiB(std::size_t bytes) {
    return bytes % 1024 == 0 ? std::to_string(bytes / 1024) + " KiB"
                             : std::to_string(bytes) + " Bytes";
}

}  // namespace

TAnfrageLeser::TStand TAnfrageLeser::Hinzu(std::string_view bytes) {
    if (stand_ != TStand::Weiter) return stand_;
    // One byte past the limit is enough to know it is exceeded.
    const std::size_t platz = maxAnfrage_ + 1 - puffer_.size();
    puffer_.append(bytes.substr(0, platz));
    return stand_ = Weiterlesen();
}

TAnfrageLeser::TStand TAnfrageLeser::Ende() {
    if (stand_ != TStand::Weiter) return stand_;
    if (OhneRand(puffer_).empty()) return Fehler(400, "Die Verbindung endete ohne Daten.");
    return Fehler(400, "Die Anfrage bricht vorzeitig ab.");
}

std::string_view TAnfrageLeser::Koerper() const {
    if (stand_ != TStand::Fertig) return {};
    return std::string_view(puffer_).substr(anfang_, ende_ - anfang_);
}

TAnfrageLeser::TStand TAnfrageLeser::Fehler(int status, std::string grund) {
    status_ = status;
    grund_ = std::move(grund);
    return stand_ = TStand::Fehler;
}

TAnfrageLeser::TStand TAnfrageLeser::Weiterlesen() {
    if (art_ == TArt::Offen) {
        const auto erstes = std::find_if_not(puffer_.begin(), puffer_.end(), IstLeer);
        if (erstes == puffer_.end()) {
            if (puffer_.size() > maxAnfrage_)
                return Fehler(413, "Die Anfrage ist länger als " + KiB(maxAnfrage_) + ".");
            return TStand::Weiter;
        }
        if (*erstes == '{') {
            art_ = TArt::Tcp;
            anfang_ = gesucht_ = std::size_t(erstes - puffer_.begin());
        } else if (*erstes >= 'A' && *erstes <= 'Z' && erstes == puffer_.begin()) {
            art_ = TArt::Http;
        } else {
            return Fehler(400, "Die Anfrage ist weder HTTP noch JSON.");
        }
    }
    const TStand stand = art_ == TArt::Http ? KopfLesen() : JsonSuchen();
    if (stand == TStand::Weiter && puffer_.size() > maxAnfrage_)
        return Fehler(413, "Die Anfrage ist länger als " + KiB(maxAnfrage_) + ".");
    return stand;
}

TAnfrageLeser::TStand TAnfrageLeser::KopfLesen() {
    if (kopfEnde_ == 0) {
        // The blank line that ends the header, with or without CRs.
        std::size_t ende = std::string::npos;
        for (std::size_t i = puffer_.find('\n'); i != std::string::npos;
             i = puffer_.find('\n', i + 1)) {
            std::size_t j = i + 1;
            if (j < puffer_.size() && puffer_[j] == '\r') ++j;
            if (j < puffer_.size() && puffer_[j] == '\n') {
                ende = j + 1;
                break;
            }
        }
        if (ende == std::string::npos ? puffer_.size() >= maxKopf_ : ende > maxKopf_)
            return Fehler(431, "Die Kopfzeilen der Anfrage sind länger als " + KiB(maxKopf_) + ".");
        if (ende == std::string::npos) return TStand::Weiter;

        const std::string_view kopf = std::string_view(puffer_).substr(0, ende);
        std::size_t zeile = kopf.find('\n');
        // Method, target and version, one blank between each: a request that
        // is framed otherwise might be read differently by a proxy in between.
        const std::string_view anfrage = OhneCr(kopf.substr(0, zeile));
        const std::size_t leer1 = anfrage.find(' ');
        const std::size_t leer2 =
            leer1 == std::string_view::npos ? leer1 : anfrage.find(' ', leer1 + 1);
        if (leer2 == std::string_view::npos || leer2 == leer1 + 1 ||
            anfrage.find(' ', leer2 + 1) != std::string_view::npos)
            return Fehler(400, "Die erste Zeile ist keine HTTP-Anfrage.");
        const std::string_view version = anfrage.substr(leer2 + 1);
        if (version != "HTTP/1.1" && version != "HTTP/1.0")
            return Fehler(400, "Die HTTP-Version wird nicht unterstützt.");
        if (anfrage.substr(0, leer1) != "POST") return Fehler(405, "Es wird nur POST angenommen.");

        bool laengeGesehen = false;
        while (zeile + 1 < kopf.size()) {
            const std::size_t naechste = kopf.find('\n', zeile + 1);
            const std::string_view feld = OhneCr(kopf.substr(zeile + 1, naechste - zeile - 1));
            zeile = naechste;
            if (feld.empty()) break;
            const std::size_t doppelpunkt = feld.find(':');
            if (doppelpunkt == std::string_view::npos)
                return Fehler(400, "Eine Kopfzeile der Anfrage hat keinen Doppelpunkt.");
            // No blank before the colon and no folded line: a name read
            // leniently here and strictly elsewhere would frame the body twice.
            const std::string_view name = feld.substr(0, doppelpunkt);
            if (name.empty() || !std::all_of(name.begin(), name.end(), IstNamenszeichen))
                return Fehler(400, "Eine Kopfzeile der Anfrage hat einen ungültigen Namen.");
            const std::string_view wert = OhneRand(feld.substr(doppelpunkt + 1));
            if (GleichOhneGross(name, "Transfer-Encoding"))
                return Fehler(501, "Transfer-Encoding wird nicht unterstützt.");
            if (GleichOhneGross(name, "Content-Length")) {
                std::size_t laenge = 0;
                const auto [ende2, fehler] =
                    std::from_chars(wert.data(), wert.data() + wert.size(), laenge);
                if (wert.empty() || fehler == std::errc::result_out_of_range)
                    return Fehler(413, "Die Anfrage ist länger als " + KiB(maxAnfrage_) + ".");
                if (fehler != std::errc() || ende2 != wert.data() + wert.size() ||
                    (laengeGesehen && laenge != laenge_))
                    return Fehler(400, "Content-Length ist ungültig.");
                laenge_ = laenge;
                laengeGesehen = true;
            }
        }
        if (!laengeGesehen) return Fehler(411, "Content-Length fehlt.");
        if (laenge_ > maxAnfrage_ || ende + laenge_ > maxAnfrage_)
            return Fehler(413, "Die Anfrage ist länger als " + KiB(maxAnfrage_) + ".");
        kopfEnde_ = ende;
    }
    if (puffer_.size() < kopfEnde_ + laenge_) return TStand::Weiter;
    anfang_ = kopfEnde_;
    ende_ = kopfEnde_ + laenge_;
    return TStand::Fertig;
}

TAnfrageLeser::TStand TAnfrageLeser::JsonSuchen() {
    // The object ends where its first brace closes; strings are stepped over,
    // so that a brace inside a name counts for nothing.
    for (; gesucht_ < puffer_.size() && gesucht_ < maxAnfrage_; ++gesucht_) {
        const char c = puffer_[gesucht_];
        if (imText_) {
            if (nachEscape_)
                nachEscape_ = false;
            else if (c == '\\')
                nachEscape_ = true;
            else if (c == '"')
                imText_ = false;
        } else if (c == '"') {
            imText_ = true;
        } else if (c == '{' || c == '[') {
            ++tiefe_;
        } else if ((c == '}' || c == ']') && --tiefe_ == 0) {
            ende_ = gesucht_ + 1;
            return TStand::Fertig;
        }
    }
    return TStand::Weiter;
}

}  // namespace zarnikel::empfang
