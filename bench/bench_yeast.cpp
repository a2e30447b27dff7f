// Time of reading a yeast strain file of 1 MB and of 100 MB: a long
// description over lines of 80 bytes. Reading must stay linear in the size.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

#include "yeast/hefestamm.h"

namespace {

namespace fs = std::filesystem;
using namespace zarnikel;

constexpr std::size_t kMegabyte = 1000 * 1000;
const std::string kKopf = "Portwein\r\n15.5\r\n18\r\n";
const std::string kZeile = [] {
    std::string zeile =
        "Kr\xE4"
        "ftige Hefe f\xFC"
        "r schwere Rotweine. ";
    zeile.resize(78, 'x');
    return zeile + "\r\n";
}();

// Writes each file once, on first use, and removes them all when the program ends.
class Testdateien {
public:
    ~Testdateien() {
        std::error_code fehler;
        if (!ordner_.empty()) fs::remove_all(ordner_, fehler);
    }

    const fs::path& Datei(std::size_t megabytes) {
        auto [eintrag, neu] = dateien_.try_emplace(megabytes);
        if (!neu) return eintrag->second;
        if (ordner_.empty()) {
            ordner_ =
                fs::temp_directory_path() / ("zarnikel-bench-yeast-" + std::to_string(::getpid()));
            fs::create_directories(ordner_);
        }
        eintrag->second = ordner_ / (std::to_string(megabytes) + "mb.yea");
        std::string block;
        while (block.size() + kZeile.size() <= kMegabyte) block += kZeile;
        std::ofstream out(eintrag->second, std::ios::binary);
        out << kKopf;
        for (std::size_t i = 0; i < megabytes; ++i) out << block;
        return eintrag->second;
    }

private:
    fs::path ordner_;
    std::map<std::size_t, fs::path> dateien_;
};

Testdateien& Dateien() {
    static Testdateien dateien;
    return dateien;
}

void BM_Hefestamm_lesen(benchmark::State& state) {
    // Every read gets fresh memory from the system, as a single load in the
    // program does; by default glibc would recycle the 1 MB buffer between
    // iterations but not the 100 MB one, comparing warm with cold memory.
    ::mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    const auto megabytes = static_cast<std::size_t>(state.range(0));
    const fs::path& path = Dateien().Datei(megabytes);
    const std::size_t erwartet = megabytes * (kMegabyte / kZeile.size()) * (kZeile.size() - 2);
    for (auto _ : state) {
        const THefestamm hefe = Hefestamm_lesen(path);
        if (hefe.HefeBeschreibung.size() != erwartet) {
            state.SkipWithError("description of the wrong length");
            break;
        }
        benchmark::DoNotOptimize(hefe);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(path)));
}
BENCHMARK(BM_Hefestamm_lesen)->Arg(1)->Arg(100)->ArgName("MB")->Unit(benchmark::kMillisecond);

}  // namespace
