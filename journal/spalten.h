#pragma once

// An optional figure to and from SQLite: a missing one is NULL. Shared by
// the journal's sources, not part of its interface.

#include <SQLiteCpp/SQLiteCpp.h>

#include <optional>

namespace zarnikel::spalten {

inline void Binde(SQLite::Statement& s, const char* name, const std::optional<double>& wert) {
    if (wert)
        s.bind(name, *wert);
    else
        s.bind(name);
}

inline std::optional<double> Wert(const SQLite::Column& c) {
    if (c.isNull()) return std::nullopt;
    return c.getDouble();
}

}  // namespace zarnikel::spalten
