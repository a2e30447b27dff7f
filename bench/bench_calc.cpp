// Time of one "Berechnen" over an in-memory page, and of the number texts alone.
#include <benchmark/benchmark.h>

#include "calc/enrichment.h"
#include "calc/number_text.h"
#include "memory_page.h"

namespace {

using namespace zarnikel;

constexpr Separators kGerman{U',', U'.'};

// The page is filled once, outside the timed loop, so whatever Berechnen leaves in it carries over
// into the next pass.
void BM_Berechnen(benchmark::State& state) {
    testing::MemoryZuckerSeite page;
    page.texts["AlkTolMinEdit"] = "12";
    page.texts["AlkTolMaxEdit"] = "15";
    page.texts["MostgewichtEdit"] = "60";
    page.texts["MengeEdit"] = "10";
    page.texts["RestsuesseEdit"] = "25";
    for (auto _ : state) {
        Berechnen(page, kGerman);
        benchmark::DoNotOptimize(page.texts);
    }
}
BENCHMARK(BM_Berechnen);

// Handing the non-const value to DoNotOptimize makes the compiler assume it may have changed, so
// the formatting can't be worked out once and moved out of the loop.
void BM_FormatAmount(benchmark::State& state) {
    double value = 1511.4723861;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatAmount(value, kGerman));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_FormatAmount);

// This value has 17 significant digits, enough to identify a double exactly, against 11 in
// BM_FormatAmount.
void BM_FormatNumber(benchmark::State& state) {
    double value = 12.102016607354699;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatNumber(value, kGerman));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_FormatNumber);

// The blanks around the number are part of the timed input.
void BM_ParseNumber(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ParseNumber(" 72,5 ", kGerman));
}
BENCHMARK(BM_ParseNumber);

}  // namespace
