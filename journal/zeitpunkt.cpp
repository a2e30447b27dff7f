#include "journal/zeitpunkt.h"

#include <cstdio>
#include <ctime>

namespace zarnikel {

namespace {

std::chrono::year_month_day Datum(std::chrono::sys_days tag) { return {tag}; }

}  // namespace

std::optional<TZeitpunkt> TZeitpunkt::Lesen(std::string_view text) {
    if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':')
        return std::nullopt;
    for (const std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u})
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const auto zahl = [&](std::size_t von, std::size_t laenge) {
        int z = 0;
        for (std::size_t i = von; i < von + laenge; ++i) z = z * 10 + (text[i] - '0');
        return z;
    };
    const std::chrono::year_month_day tag{std::chrono::year(zahl(0, 4)),
                                          std::chrono::month(unsigned(zahl(5, 2))),
                                          std::chrono::day(unsigned(zahl(8, 2)))};
    const int stunde = zahl(11, 2), minute = zahl(14, 2);
    if (!tag.ok() || stunde > 23 || minute > 59) return std::nullopt;
    return TZeitpunkt(std::chrono::sys_days(tag), stunde * 60 + minute);
}

TZeitpunkt TZeitpunkt::Lokal(std::chrono::sys_seconds zeit) {
    const auto t = std::time_t(zeit.time_since_epoch().count());
    std::tm lokal{};
    localtime_r(&t, &lokal);
    const std::chrono::year_month_day tag{std::chrono::year(lokal.tm_year + 1900),
                                          std::chrono::month(unsigned(lokal.tm_mon + 1)),
                                          std::chrono::day(unsigned(lokal.tm_mday))};
    return TZeitpunkt(std::chrono::sys_days(tag), lokal.tm_hour * 60 + lokal.tm_min);
}

std::string TZeitpunkt::DatumText() const {
    const auto d = Datum(tag_);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(d.year()), unsigned(d.month()),
                  unsigned(d.day()));
    return text;
}

std::string TZeitpunkt::Text() const {
    char uhr[32];
    std::snprintf(uhr, sizeof uhr, " %02d:%02d", minute_ / 60, minute_ % 60);
    return DatumText() + uhr;
}

std::string TZeitpunkt::Deutsch() const {
    const auto d = Datum(tag_);
    char text[64];
    std::snprintf(text, sizeof text, "%02u.%02u.%04d %02d:%02d", unsigned(d.day()),
                  unsigned(d.month()), int(d.year()), minute_ / 60, minute_ % 60);
    return text;
}

std::optional<std::chrono::sys_seconds> TZeitpunkt::Systemzeit() const {
    const auto d = Datum(tag_);
    std::tm lokal{};
    lokal.tm_year = int(d.year()) - 1900;
    lokal.tm_mon = int(unsigned(d.month())) - 1;
    lokal.tm_mday = int(unsigned(d.day()));
    lokal.tm_hour = minute_ / 60;
    lokal.tm_min = minute_ % 60;
    lokal.tm_isdst = -1;
    const std::time_t t = std::mktime(&lokal);
    if (t == std::time_t(-1)) return std::nullopt;
    return std::chrono::sys_seconds(std::chrono::seconds(t));
}

}  // namespace zarnikel
