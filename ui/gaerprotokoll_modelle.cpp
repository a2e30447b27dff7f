#include "ui/gaerprotokoll_modelle.h"

#include <QDate>
#include <QDateTime>

#include "calc/number_text.h"
#include "journal/anzeige.h"
#include "ui/gaerprotokoll_dialoge.h"
#include "ui/seiten_fenster.h"

namespace zarnikel {

namespace {

QString Datum(const std::string& iso) {
    return QDate::fromString(AusUtf8(iso), Qt::ISODate).toString("dd.MM.yyyy");
}

QString Betrag(const std::optional<double>& zahl) {
    return QString::fromStdString(Berechnet(zahl));
}

QString MitEinheit(const char* name, const std::optional<double>& zahl, const char* einheit) {
    return zahl ? QString::fromUtf8(name) + ' ' + ZahlText(zahl) + ' ' + QString::fromUtf8(einheit)
                : QString();
}

}  // namespace

QString AnsatzDaten(const TAnsatz& a) {
    QStringList zeilen;
    zeilen << "Angesetzt am " +
                  QDate::fromString(AusUtf8(a.AngesetztAm), Qt::ISODate).toString("dd.MM.yyyy") +
                  " · " + AusUtf8(StandText(a.Stand));
    if (!a.Obst.empty()) zeilen << "Obst/Sorte: " + AusUtf8(a.Obst);
    QStringList werte;
    for (const QString& wert :
         {MitEinheit("Menge", a.Menge, "l"), MitEinheit("Mostgewicht", a.Mostgewicht, "°Oe"),
          MitEinheit("Säure", a.Saeure, "g/l")})
        if (!wert.isEmpty()) werte << wert;
    if (!werte.isEmpty()) zeilen << werte.join(" · ");
    if (!a.HefeName.empty() || a.HefeAlkMin || a.HefeAlkMax) {
        QString hefe = "Hefestamm: " + (a.HefeName.empty() ? QString("–") : AusUtf8(a.HefeName));
        if (a.HefeAlkMin || a.HefeAlkMax)
            hefe += " (" + ZahlText(a.HefeAlkMin) + " bis " + ZahlText(a.HefeAlkMax) + " Vol%)";
        zeilen << hefe;
    }
    if (!a.Notiz.empty()) zeilen << "Notiz: " + AusUtf8(a.Notiz);
    return zeilen.join('\n');
}

QString ZeitText(const std::string& zeitpunkt) {
    // Date and clock apart: as one local time, a time in the hour skipped
    // when the clocks go forward would not exist.
    const QString text = AusUtf8(zeitpunkt);
    const QDate tag = QDate::fromString(text.left(10), Qt::ISODate);
    const QTime uhr = QTime::fromString(text.mid(11), "HH:mm");
    if (!tag.isValid() || !uhr.isValid()) return text;
    return tag.toString("dd.MM.yyyy") + ' ' + uhr.toString("HH:mm");
}

QString MassnahmeMitMenge(const TEintrag& eintrag) {
    if (eintrag.Massnahme == TMassnahme::Keine) return {};
    QString text = AusUtf8(MassnahmeName(eintrag.Massnahme));
    if (eintrag.Menge)
        text += ' ' + ZahlText(eintrag.Menge) + ' ' + AusUtf8(MassnahmeEinheit(eintrag.Massnahme));
    return text;
}

void TAnsatzListe::Setzen(std::vector<TAnsatz> ansaetze) {
    beginResetModel();
    ansaetze_ = std::move(ansaetze);
    endResetModel();
}

void TAnsatzListe::StaendeSetzen(std::map<std::int64_t, QString> staende) {
    staende_ = std::move(staende);
    // Changed in place, so that the choice and the scroll position stay.
    if (!ansaetze_.empty())
        emit dataChanged(index(0), index(int(ansaetze_.size()) - 1), {Qt::DisplayRole});
}

int TAnsatzListe::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(ansaetze_.size());
}

QVariant TAnsatzListe::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(ansaetze_.size())) return {};
    const TAnsatz& a = ansaetze_[std::size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole: {
            QString zweite = Datum(a.AngesetztAm) + " · " + AusUtf8(StandText(a.Stand));
            if (!a.Obst.empty()) zweite += " · " + AusUtf8(a.Obst);
            const auto stand = staende_.find(a.Id);
            if (stand != staende_.end() && !stand->second.isEmpty()) zweite += '\n' + stand->second;
            return AusUtf8(a.Name) + '\n' + zweite;
        }
        case Qt::AccessibleTextRole:
            return AusUtf8(a.Name);
        case IdRolle:
            return qint64(a.Id);
        case FilterRolle:
            return AusUtf8(a.Name) + '\n' + AusUtf8(a.Obst);
        default:
            return {};
    }
}

void TEintragTabelle::Setzen(const TAnsatz& ansatz, std::vector<TEintrag> eintraege) {
    beginResetModel();
    ansatz_ = ansatz;
    eintraege_ = std::move(eintraege);
    // Worked out when a row is first shown: a logger's batch has a hundred
    // thousand rows, of which a screenful is seen.
    abgeleitet_.assign(eintraege_.size(), std::nullopt);
    endResetModel();
}

void TEintragTabelle::Leeren() { Setzen({}, {}); }

int TEintragTabelle::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(eintraege_.size());
}

int TEintragTabelle::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Spalten;
}

QVariant TEintragTabelle::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(eintraege_.size())) return {};
    const TEintrag& e = eintraege_[std::size_t(index.row())];
    std::optional<TAbgeleitet>& gemerkt = abgeleitet_[std::size_t(index.row())];
    if (!gemerkt) gemerkt = Ableiten(ansatz_, e);
    const TAbgeleitet& a = *gemerkt;
    const int spalte = index.column();
    if (role == Qt::TextAlignmentRole) {
        const bool text = spalte == Zeitpunkt || spalte == Massnahme || spalte == Notiz;
        return QVariant::fromValue(Qt::AlignVCenter | (text ? Qt::AlignLeft : Qt::AlignRight));
    }
    if (role == Qt::ToolTipRole && spalte == Notiz) return AusUtf8(e.Notiz);
    if (role != Qt::DisplayRole) return {};
    switch (spalte) {
        case Zeitpunkt:
            return ZeitText(e.Zeitpunkt);
        case Tag:
            return a.Tage ? QString::number(*a.Tage) : QString();
        case Mostgewicht:
            return ZahlText(e.Mostgewicht);
        case Alkohol:
            return Betrag(a.Alkohol);
        case Vergaerungsgrad:
            return Betrag(a.Vergaerungsgrad);
        case Temperatur:
            return ZahlText(e.Temperatur);
        case Saeure:
            return ZahlText(e.Saeure);
        case Ph:
            return ZahlText(e.Ph);
        case So2:
            return ZahlText(e.So2Frei);
        case Massnahme:
            return MassnahmeMitMenge(e);
        case Notiz:
            // One line in the table; the whole note is the hint.
            return AusUtf8(e.Notiz).section('\n', 0, 0);
        default:
            return {};
    }
}

QVariant TEintragTabelle::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const kHinweise[Spalten] = {
        "",
        "Tage seit dem Ansetzen",
        "Mostgewicht",
        "Alkohol bisher, Vol%",
        "Vergärungsgrad: Anteil des Mostgewichts vor der Gärung, der vergoren ist",
        "Temperatur",
        "Säure",
        "pH-Wert",
        "freies SO2",
        "",
        ""};
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole && section >= 0 &&
        section < Spalten)
        return QString::fromUtf8(kHinweise[section]);
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kKoepfe[Spalten] = {"Zeitpunkt",  "Tag",      "°Oe",       "Vol%",
                                                 "vergoren %", "°C",       "Säure g/l", "pH",
                                                 "SO2 mg/l",   "Maßnahme", "Notiz"};
    return section >= 0 && section < Spalten ? QString::fromUtf8(kKoepfe[section]) : QVariant();
}

}  // namespace zarnikel
