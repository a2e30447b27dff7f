#pragma once

#include <QLineEdit>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "calc/bereich.h"

namespace zarnikel {

// One section of the pages whose results follow the typing: its input
// fields, each with the range of the argument it feeds.
struct TEingabe {
    QLineEdit* feld;
    const TBereich* bereich;
};

using TRechnung = std::function<std::vector<double>(const std::vector<double>&)>;

// Marks a field in error with `grund` as its hint; an empty reason clears
// the mark.
void MarkiereFeld(QLineEdit* feld, const QString& grund);

// The number in `feld`, checked against `bereich`; a field that holds none,
// or one out of range, is marked with the reason and gives nothing.
std::optional<double> GepruefterWert(QLineEdit* feld, const TBereich& bereich);

// Shows `text` in a result field from its start.
void ZeigeErgebnis(QLineEdit* feld, const std::string& text);

// Checks every input on its own and marks each bad one; only when all are
// good does `rechnen` run, and a failure that concerns several inputs marks
// the one it names. Shows the results as FormatAmount writes them and
// returns them, or empties the result fields and returns nothing.
std::optional<std::vector<double>> Abschnitt(const std::vector<TEingabe>& eingaben,
                                             const std::vector<QLineEdit*>& ergebnisse,
                                             const TRechnung& rechnen);

}  // namespace zarnikel
