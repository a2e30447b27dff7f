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
inline constexpr std::chrono::milliseconds kMinAbstand{10'000};   // between a device's readings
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
    std::chrono::milliseconds Abstand = kMinAbstand;
};

}  // namespace zarnikel::empfang
