#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zarnikel {

// One yeast strain. The texts hold the file's bytes as they stand (8-bit,
// Windows-1252 in practice); the window decodes them for display.
struct THefestamm {
    std::string Hefename;
    double AlkTolMin = 0;  // % vol
    double AlkTolMax = 0;  // % vol
    std::string HefeBeschreibung;

    friend bool operator==(const THefestamm&, const THefestamm&) = default;
};

// Every failure of the reader derives from this class; what() is a German
// message (UTF-8) for logs and tests: the window shows one box for all.
class HefestammFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Missing, not accessible, or not a regular file (directory, pipe, device).
class HefestammOeffnenFehler : public HefestammFehler {
public:
    explicit HefestammOeffnenFehler(const std::filesystem::path& path);
};

// No byte before the file's end or its first Ctrl-Z: always a failed save
// or copy, never a strain.
class HefestammLeer : public HefestammFehler {
public:
    HefestammLeer() : HefestammFehler("Datei ist leer") {}
};

// The system reported a read error, or the file is beyond the size limit.
class HefestammLesefehler : public HefestammFehler {
public:
    using HefestammFehler::HefestammFehler;
};

// A number token that breaks the syntax or is too large for a double.
class HefestammZahlfehler : public HefestammFehler {
public:
    using HefestammFehler::HefestammFehler;
};

// Bytes before the first Ctrl-Z beyond this count make the file too large;
// far above any real strain file, it keeps a huge file from exhausting memory.
inline constexpr std::size_t kHefestammMaxBytes = std::size_t{256} << 20;

// Reads a yeast strain file (*.yea) in one pass; returns the whole record or
// throws a HefestammFehler, leaving nothing behind either way.
THefestamm Hefestamm_lesen(const std::filesystem::path& path);

// The same parsing over bytes already in memory.
THefestamm HefestammAusBytes(std::string_view bytes);

}  // namespace zarnikel
