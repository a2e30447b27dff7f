// Arbitrary bytes as a yeast strain file: every input must give a record or
// the reader's failure, and a record must keep the line and Ctrl-Z rules.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "yeast/hefestamm.h"

namespace {

using namespace zarnikel;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

bool HatZeilenendeOderCtrlZ(std::string_view text) {
    return text.find_first_of("\r\x1a") != std::string_view::npos;
}

// False when the reader rejects the bytes.
bool Lesen(std::string_view bytes, THefestamm& hefe) {
    try {
        hefe = HefestammAusBytes(bytes);
        return true;
    } catch (const HefestammZahlfehler&) {
        return false;
    } catch (const HefestammLeer&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    THefestamm hefe;
    const bool gelesen = Lesen(bytes, hefe);

    // Nothing behind a Ctrl-Z counts: appending one and more bytes changes nothing.
    THefestamm verlaengert;
    const bool verlaengertGelesen = Lesen(std::string(bytes) + "\x1a\r1e999\r\xFF", verlaengert);
    Check(gelesen == verlaengertGelesen);
    if (!gelesen) return 0;
    Check(hefe == verlaengert);

    Check(std::isfinite(hefe.AlkTolMin) && std::isfinite(hefe.AlkTolMax));
    Check(!HatZeilenendeOderCtrlZ(hefe.Hefename) && !HatZeilenendeOderCtrlZ(hefe.HefeBeschreibung));
    // The name is the file's first bytes; the description never holds more than the rest.
    Check(bytes.substr(0, hefe.Hefename.size()) == hefe.Hefename);
    Check(hefe.Hefename.size() + hefe.HefeBeschreibung.size() <= size);
    // Written back with CR LF line ends and 17-digit numbers, the record reads the same.
    char zahlen[80];
    std::snprintf(zahlen, sizeof zahlen, "\r\n%.17g\r\n%.17g\r\n", hefe.AlkTolMin, hefe.AlkTolMax);
    THefestamm wieder;
    Check(Lesen(hefe.Hefename + zahlen + hefe.HefeBeschreibung, wieder));
    Check(wieder == hefe);
    // Without any CR before the Ctrl-Z, each LF ends a line: the name is the
    // first line, and no LF is left in the texts.
    const std::string_view text = bytes.substr(0, bytes.find('\x1a'));
    if (text.find('\r') == std::string_view::npos) {
        Check(hefe.Hefename == text.substr(0, text.find('\n')));
        Check(hefe.Hefename.find('\n') == std::string::npos &&
              hefe.HefeBeschreibung.find('\n') == std::string::npos);
    }
    return 0;
}
