#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "empfang/grenzen.h"

namespace zarnikel::empfang {

// Reads one request from the bytes of a connection as they come in. A
// hydrometer either posts its JSON over HTTP or, as its plain TCP service,
// writes the JSON and closes; the first byte tells which ('{' or a method
// line). Nothing is parsed beyond what the request's framing needs.
class TAnfrageLeser {
public:
    enum class TArt { Offen, Http, Tcp };
    enum class TStand { Weiter, Fertig, Fehler };

    explicit TAnfrageLeser(std::size_t maxAnfrage = kMaxAnfrage, std::size_t maxKopf = kMaxKopf)
        : maxAnfrage_(maxAnfrage), maxKopf_(maxKopf) {}

    // Takes the next bytes; once Fertig or Fehler, further bytes change nothing.
    TStand Hinzu(std::string_view bytes);
    // The other side has finished sending.
    TStand Ende();

    TStand Stand() const { return stand_; }
    TArt Art() const { return art_; }
    // The JSON, once Fertig.
    std::string_view Koerper() const;
    // For Fehler: the HTTP status to answer with and why, in German.
    int Status() const { return status_; }
    const std::string& Grund() const { return grund_; }

private:
    TStand Weiterlesen();
    TStand KopfLesen();
    TStand JsonSuchen();
    TStand Fehler(int status, std::string grund);

    std::size_t maxAnfrage_, maxKopf_;
    std::string puffer_;
    TStand stand_ = TStand::Weiter;
    TArt art_ = TArt::Offen;
    std::size_t kopfEnde_ = 0;           // where the body begins, once the header is read
    std::size_t laenge_ = 0;             // Content-Length
    std::size_t anfang_ = 0, ende_ = 0;  // the JSON within puffer_
    // The TCP payload's scan so far: nesting, inside a string, after a backslash.
    std::size_t gesucht_ = 0;
    int tiefe_ = 0;
    bool imText_ = false, nachEscape_ = false;
    int status_ = 0;
    std::string grund_;
};

}  // namespace zarnikel::empfang
