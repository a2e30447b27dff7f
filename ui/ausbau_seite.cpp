#include "ui/ausbau_seite.h"

#include <QEvent>
#include <cstring>
#include <functional>
#include <vector>

#include "calc/failures.h"
#include "calc/number_text.h"
#include "ui/farbschema.h"

namespace zarnikel {
namespace {

// An input field and the argument of the calculation that it feeds.
struct TEingabe {
    QLineEdit* feld;
    const char* argument;
};

using TRechnung = std::function<std::vector<double>(const std::vector<double>&)>;

// An empty reason clears the mark.
void Markiere(QLineEdit* feld, const QString& grund) {
    Markieren(feld, grund.isEmpty() ? Markierung::Keine : Markierung::Rot);
    feld->setToolTip(grund);
}

// Reads a section's inputs in their order and shows what `rechnen` makes of
// them; on a failure the results are emptied and the field at fault marked.
std::optional<std::vector<double>> Abschnitt(const std::vector<TEingabe>& eingaben,
                                             const std::vector<QLineEdit*>& ergebnisse,
                                             const TRechnung& rechnen) {
    const Separators separators = CurrentSeparators();
    for (const TEingabe& e : eingaben) Markiere(e.feld, {});
    const auto leeren = [&] {
        for (QLineEdit* feld : ergebnisse) feld->clear();
    };

    std::vector<double> werte;
    bool gelesen = true;
    for (const TEingabe& e : eingaben) {
        try {
            werte.push_back(ParseDouble(e.feld->text().toStdString(), separators));
        } catch (const CalcFailure& failure) {
            Markiere(e.feld, QString::fromUtf8(failure.what()));
            gelesen = false;
        }
    }
    if (!gelesen) {
        leeren();
        return {};
    }

    try {
        const std::vector<double> ergebnis = rechnen(werte);
        for (std::size_t i = 0; i < ergebnisse.size(); ++i) {
            ergebnisse[i]->setText(QString::fromStdString(FormatAmount(ergebnis[i], separators)));
            ergebnisse[i]->setCursorPosition(0);
        }
        return ergebnis;
    } catch (const RangeFailure& failure) {
        for (const TEingabe& e : eingaben)
            if (std::strcmp(e.argument, failure.Argument()) == 0)
                Markiere(e.feld, QString::fromUtf8(failure.what()));
    } catch (const CalcFailure& failure) {
        // An overflow comes from the inputs together, not from one of them.
        for (const TEingabe& e : eingaben) Markiere(e.feld, QString::fromUtf8(failure.what()));
    }
    leeren();
    return {};
}

}  // namespace

TAusbauSeite::TAusbauSeite(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    for (QLineEdit* feld : {EditOeVorher, EditOeJetzt})
        connect(feld, &QLineEdit::textChanged, this, &TAusbauSeite::AlkoholBerechnen);
    for (QLineEdit* feld : {EditOeGemessen, EditMosttemperatur, EditEichtemperatur})
        connect(feld, &QLineEdit::textChanged, this, &TAusbauSeite::TemperaturBerechnen);
    for (QLineEdit* feld : {EditSaftmenge, EditSaftSaeure, EditZielSaeure, EditSaftOe})
        connect(feld, &QLineEdit::textChanged, this, &TAusbauSeite::VerduennungBerechnen);
    for (QLineEdit* feld : {EditWeinmenge, EditSo2, EditSorbatDosis})
        connect(feld, &QLineEdit::textChanged, this, &TAusbauSeite::SchwefelnBerechnen);
    AllesBerechnen();
}

void TAusbauSeite::AllesBerechnen() {
    AlkoholBerechnen();
    TemperaturBerechnen();
    VerduennungBerechnen();
    SchwefelnBerechnen();
}

void TAusbauSeite::AlkoholBerechnen() {
    Abschnitt({{EditOeVorher, "oeVorher"}, {EditOeJetzt, "oeJetzt"}},
              {EditAlkoholJetzt, EditAlkoholMoeglich}, [](const std::vector<double>& w) {
                  return std::vector{AlkoholJetzt(w[0], w[1]), MoeglicherAlkohol(w[0])};
              });
}

void TAusbauSeite::TemperaturBerechnen() {
    Abschnitt({{EditOeGemessen, "oe"}, {EditMosttemperatur, "grad"}, {EditEichtemperatur, "eichGrad"}},
              {EditOeKorrigiert}, [](const std::vector<double>& w) {
                  return std::vector{TemperaturKorrektur(w[0], w[1], w[2])};
              });
}

void TAusbauSeite::VerduennungBerechnen() {
    const auto ergebnis = Abschnitt(
        {{EditSaftmenge, "saftLiter"}, {EditSaftSaeure, "saftSaeure"},
         {EditZielSaeure, "zielSaeure"}, {EditSaftOe, "saftOe"}},
        {EditWasser, EditGesamtmenge, EditOeDanach}, [](const std::vector<double>& w) {
            const TVerduennung v = Verduennen(w[0], w[1], w[2], w[3]);
            return std::vector{v.Wasser, v.Gesamtmenge, v.Mostgewicht};
        });
    verduennung_.reset();
    if (ergebnis) verduennung_ = TVerduennung{(*ergebnis)[0], (*ergebnis)[1], (*ergebnis)[2]};
    btUebernehmen->setEnabled(verduennung_.has_value());
}

void TAusbauSeite::SchwefelnBerechnen() {
    Abschnitt({{EditWeinmenge, "liter"}, {EditSo2, "so2MgProLiter"}, {EditSorbatDosis, "mgProLiter"}},
              {EditKaliumpyrosulfit, EditKaliumsorbat}, [](const std::vector<double>& w) {
                  return std::vector{Kaliumpyrosulfit(w[0], w[1]), Kaliumsorbat(w[0], w[2])};
              });
}

std::string TAusbauSeite::MostgewichtZumUebernehmen() const {
    return AlsEingabe(verduennung_.value().Mostgewicht);
}

std::string TAusbauSeite::MengeZumUebernehmen() const {
    return AlsEingabe(verduennung_.value().Gesamtmenge);
}

void TAusbauSeite::changeEvent(QEvent* event) {
    // Queued: the window takes the user's new separators in its own handler,
    // which may run after this one.
    if (event->type() == QEvent::LocaleChange)
        QMetaObject::invokeMethod(this, &TAusbauSeite::AllesBerechnen, Qt::QueuedConnection);
    QWidget::changeEvent(event);
}

void TAusbauSeite::showEvent(QShowEvent* event) {
    // The page is made before the window reads the user's separators.
    AllesBerechnen();
    QWidget::showEvent(event);
}

}  // namespace zarnikel
