#pragma once

#include <chrono>
#include <cstddef>

namespace zarnikel::empfang {

// What the receiver takes from one connection and one device. A hydrometer
// sends a few hundred bytes every quarter of an hour; anything far beyond
// that is a fault or an attack and is refused before it is written.
inline constexpr std::size_t kMaxAnfrage = 16 * 1024;             // request or TCP line, bytes
inline constexpr std::size_t kMaxKopf = 8 * 1024;                 // HTTP request line and headers
inline constexpr std::chrono::milliseconds kMaxLeerlauf{10'000};  // no byte for so long
inline constexpr std::chrono::milliseconds kMaxDauer{30'000};     // a connection in all
inline constexpr int kMaxVerbindungen = 32;                       // open at once
// Of those, from one address, so that one host cannot crowd out the others.
inline constexpr int kMaxVerbindungenJeAdresse = 4;
// The shortest interval a device can be set to send at, and how far its
// readings' arrival may stray from it over Wi-Fi. Two arrivals may each be
// off by that much, towards each other.
inline constexpr std::chrono::milliseconds kKuerzesterTakt{10'000};
inline constexpr std::chrono::milliseconds kZittern{2'000};
inline constexpr std::chrono::milliseconds kMinAbstand =
    kKuerzesterTakt - 2 * kZittern;  // between a device's readings
// What is kept of a reading as it was sent (messung.roh), bytes.
inline constexpr std::size_t kMaxRoh = 2 * 1024;
// Devices the journal has never seen, at most so many within the window:
// a neighbour inventing IDs would otherwise fill the file.
inline constexpr int kMaxNeueGeraete = 10;
inline constexpr std::chrono::milliseconds kNeueGeraeteFenster{3'600'000};
// So many wrong tokens from one address within the window lock it out: it
// is answered 429 without a look at its token, for the first lock's time,
// doubled with each lock that follows within the longest one's time after
// the last, up to the longest.
inline constexpr int kMaxTokenFehler = 5;
inline constexpr std::chrono::milliseconds kTokenFenster{60'000};
inline constexpr std::chrono::milliseconds kErsteSperre{60'000};
inline constexpr std::chrono::milliseconds kLaengsteSperre{3'600'000};
// What is refused per address is logged at most once within this, with the count.
inline constexpr std::chrono::milliseconds kProtokollTakt{60'000};
// Addresses remembered for the limits above; beyond, the quietest are forgotten.
inline constexpr std::size_t kMaxNachbarn = 1024;
// The receiver's state is reported at most this often when it changed, and
// at least this often all the same, so that a reader sees it is alive.
inline constexpr std::chrono::milliseconds kZustandAbstand{10'000};
inline constexpr std::chrono::milliseconds kZustandHerzschlag{60'000};
// A journal that cannot be written is opened again before a reading, at
// most this often, so that one put right takes readings without a restart.
inline constexpr std::chrono::milliseconds kWiederOeffnen{60'000};

// The same limits as one value, so that tests and the load benchmark can
// set them small; the program uses the constants.
struct TGrenzen {
    std::size_t Anfrage = kMaxAnfrage;
    std::size_t Kopf = kMaxKopf;
    std::chrono::milliseconds Leerlauf = kMaxLeerlauf;
    std::chrono::milliseconds Dauer = kMaxDauer;
    int Verbindungen = kMaxVerbindungen;
    int VerbindungenJeAdresse = kMaxVerbindungenJeAdresse;
    std::chrono::milliseconds Abstand = kMinAbstand;
    std::size_t Roh = kMaxRoh;
    int NeueGeraete = kMaxNeueGeraete;
    std::chrono::milliseconds NeueGeraeteFenster = kNeueGeraeteFenster;
    int TokenFehler = kMaxTokenFehler;
    std::chrono::milliseconds TokenFenster = kTokenFenster;
    std::chrono::milliseconds ErsteSperre = kErsteSperre;
    std::chrono::milliseconds LaengsteSperre = kLaengsteSperre;
    std::chrono::milliseconds ProtokollTakt = kProtokollTakt;
    std::size_t Nachbarn = kMaxNachbarn;
    std::chrono::milliseconds ZustandAbstand = kZustandAbstand;
    std::chrono::milliseconds ZustandHerzschlag = kZustandHerzschlag;
};

}  // namespace zarnikel::empfang
