#include "journal/gaerprotokoll.h"

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <type_traits>
#include <unistd.h>

#include "calc/ausbau.h"
#include "calc/failures.h"
#include "calc/messwerte.h"

namespace zarnikel {
namespace fs = std::filesystem;

namespace {

struct TStandName {
    TStand stand;
    std::string_view text;
};
constexpr TStandName kStaende[] = {
    {TStand::InGaerung, "in Gärung"}, {TStand::ImAusbau, "im Ausbau"}, {TStand::Abgefuellt, "abgefüllt"}};

struct TMassnahmeName {
    TMassnahme art;
    std::string_view name;
    std::string_view einheit;
};
constexpr TMassnahmeName kMassnahmen[] = {
    {TMassnahme::Zucker, "Zucker", "g"},
    {TMassnahme::Saeure, "Säure", "g"},
    {TMassnahme::Kalk, "Kalk", "g"},
    {TMassnahme::Kaliumpyrosulfit, "Kaliumpyrosulfit", "g"},
    {TMassnahme::Kaliumsorbat, "Kaliumsorbat", "g"},
    {TMassnahme::Wasser, "Wasser", "l"},
    {TMassnahme::Abstich, "Abstich", ""},
    {TMassnahme::Abfuellung, "Abfüllung", ""},
    {TMassnahme::Sonstiges, "Sonstiges", ""},
};

const TMassnahmeName* Finde(TMassnahme m) {
    for (const TMassnahmeName& n : kMassnahmen)
        if (n.art == m) return &n;
    return nullptr;
}

// Whether a file's SQLite header carries our application id, or the file is
// still empty: read from the bytes, so that nothing of another program's
// file is touched to find out.
bool UnsereKopfzeile(const fs::path& datei) {
    std::ifstream ein(datei, std::ios::binary);
    char kopf[100] = {};
    ein.read(kopf, sizeof kopf);
    if (ein.gcount() == 0) return true;
    if (ein.gcount() < 72 || std::memcmp(kopf, "SQLite format 3", 16) != 0) return false;
    const auto byte = [&](int i) { return std::uint32_t(static_cast<unsigned char>(kopf[i])); };
    const std::uint32_t id = byte(68) << 24 | byte(69) << 16 | byte(70) << 8 | byte(71);
    return id == std::uint32_t(TGaerprotokoll::kApplicationId);
}

// "gaerprotokoll-YYYY-MM-DD.sqlite", or with "-HHMMSS" after the date.
bool IstSicherungsName(std::string_view name) {
    constexpr std::string_view kVorne = "gaerprotokoll-", kHinten = ".sqlite";
    if (!name.starts_with(kVorne) || !name.ends_with(kHinten)) return false;
    name.remove_prefix(kVorne.size());
    name.remove_suffix(kHinten.size());
    if (name.size() < 10 || !IstDatum(name.substr(0, 10))) return false;
    const std::string_view zeit = name.substr(10);
    if (zeit.empty()) return true;
    return zeit.size() == 7 && zeit[0] == '-' &&
           zeit.substr(1).find_first_not_of("0123456789") == std::string_view::npos;
}

// Each step takes the schema from the version before to its own; step i
// makes version i + 1. They run in order inside one transaction.
void Version1(SQLite::Database& db) {
    db.exec(R"sql(
CREATE TABLE ansatz (
  id             INTEGER PRIMARY KEY,
  name           TEXT NOT NULL CHECK (trim(name) <> ''),
  angesetzt_am   TEXT NOT NULL,
  obst           TEXT NOT NULL DEFAULT '',
  menge_l        REAL,
  mostgewicht_oe REAL,
  saeure_gl      REAL,
  hefe_name      TEXT NOT NULL DEFAULT '',
  hefe_alk_min   REAL,
  hefe_alk_max   REAL,
  notiz          TEXT NOT NULL DEFAULT '',
  stand          TEXT NOT NULL DEFAULT 'in Gärung'
                 CHECK (stand IN ('in Gärung', 'im Ausbau', 'abgefüllt'))
);
CREATE TABLE eintrag (
  id             INTEGER PRIMARY KEY,
  ansatz_id      INTEGER NOT NULL REFERENCES ansatz(id) ON DELETE CASCADE,
  zeitpunkt      TEXT NOT NULL,
  mostgewicht_oe REAL,
  temperatur_c   REAL,
  saeure_gl      REAL,
  ph             REAL,
  so2_frei_mgl   REAL,
  massnahme      TEXT CHECK (massnahme IN ('Zucker', 'Säure', 'Kalk', 'Kaliumpyrosulfit',
                   'Kaliumsorbat', 'Wasser', 'Abstich', 'Abfüllung', 'Sonstiges')),
  menge          REAL,
  notiz          TEXT NOT NULL DEFAULT '',
  CHECK (coalesce(massnahme IN ('Zucker', 'Säure', 'Kalk', 'Kaliumpyrosulfit', 'Kaliumsorbat',
                                 'Wasser'), 0) = (menge IS NOT NULL)),
  CHECK (mostgewicht_oe IS NOT NULL OR temperatur_c IS NOT NULL OR saeure_gl IS NOT NULL
         OR ph IS NOT NULL OR so2_frei_mgl IS NOT NULL OR massnahme IS NOT NULL OR notiz <> '')
);
CREATE INDEX eintrag_nach_ansatz ON eintrag (ansatz_id, zeitpunkt);
)sql");
}

// Ids given by AUTOINCREMENT, so that a deleted row's id never comes back
// and another copy's dialog cannot write into a row made after the delete; a
// change counter on every row, and the key of a new entry. The tables are
// built anew with their rows and ids: SQLite cannot change a primary key in
// place. The old ones are renamed first, so that the entries' foreign key
// follows them and no cascade touches a row, whether foreign keys are on or not.
void Version2(SQLite::Database& db) {
    db.exec(R"sql(
ALTER TABLE eintrag RENAME TO eintrag_v1;
ALTER TABLE ansatz RENAME TO ansatz_v1;
CREATE TABLE ansatz (
  id             INTEGER PRIMARY KEY AUTOINCREMENT,
  name           TEXT NOT NULL CHECK (trim(name) <> ''),
  angesetzt_am   TEXT NOT NULL,
  obst           TEXT NOT NULL DEFAULT '',
  menge_l        REAL,
  mostgewicht_oe REAL,
  saeure_gl      REAL,
  hefe_name      TEXT NOT NULL DEFAULT '',
  hefe_alk_min   REAL,
  hefe_alk_max   REAL,
  notiz          TEXT NOT NULL DEFAULT '',
  stand          TEXT NOT NULL DEFAULT 'in Gärung'
                 CHECK (stand IN ('in Gärung', 'im Ausbau', 'abgefüllt')),
  aenderung      INTEGER NOT NULL DEFAULT 0
);
INSERT INTO ansatz (id, name, angesetzt_am, obst, menge_l, mostgewicht_oe, saeure_gl, hefe_name,
                    hefe_alk_min, hefe_alk_max, notiz, stand)
  SELECT id, name, angesetzt_am, obst, menge_l, mostgewicht_oe, saeure_gl, hefe_name,
         hefe_alk_min, hefe_alk_max, notiz, stand FROM ansatz_v1;
CREATE TABLE eintrag (
  id             INTEGER PRIMARY KEY AUTOINCREMENT,
  ansatz_id      INTEGER NOT NULL REFERENCES ansatz(id) ON DELETE CASCADE,
  zeitpunkt      TEXT NOT NULL,
  mostgewicht_oe REAL,
  temperatur_c   REAL,
  saeure_gl      REAL,
  ph             REAL,
  so2_frei_mgl   REAL,
  massnahme      TEXT CHECK (massnahme IN ('Zucker', 'Säure', 'Kalk', 'Kaliumpyrosulfit',
                   'Kaliumsorbat', 'Wasser', 'Abstich', 'Abfüllung', 'Sonstiges')),
  menge          REAL,
  notiz          TEXT NOT NULL DEFAULT '',
  aenderung      INTEGER NOT NULL DEFAULT 0,
  schluessel     TEXT UNIQUE,
  CHECK (coalesce(massnahme IN ('Zucker', 'Säure', 'Kalk', 'Kaliumpyrosulfit', 'Kaliumsorbat',
                                 'Wasser'), 0) = (menge IS NOT NULL)),
  CHECK (mostgewicht_oe IS NOT NULL OR temperatur_c IS NOT NULL OR saeure_gl IS NOT NULL
         OR ph IS NOT NULL OR so2_frei_mgl IS NOT NULL OR massnahme IS NOT NULL OR notiz <> '')
);
INSERT INTO eintrag (id, ansatz_id, zeitpunkt, mostgewicht_oe, temperatur_c, saeure_gl, ph,
                     so2_frei_mgl, massnahme, menge, notiz)
  SELECT id, ansatz_id, zeitpunkt, mostgewicht_oe, temperatur_c, saeure_gl, ph,
         so2_frei_mgl, massnahme, menge, notiz FROM eintrag_v1;
DROP TABLE eintrag_v1;
DROP TABLE ansatz_v1;
CREATE INDEX eintrag_nach_ansatz ON eintrag (ansatz_id, zeitpunkt);
)sql");
}

using TSchritt = void (*)(SQLite::Database&);
constexpr TSchritt kSchritte[] = {&Version1, &Version2};
static_assert(std::size(kSchritte) == TGaerprotokoll::kSchemaVersion);

int Primaer(const SQLite::Exception& e) { return e.getErrorCode() & 0xff; }

void Binde(SQLite::Statement& s, int index, const std::optional<double>& wert) {
    if (wert)
        s.bind(index, *wert);
    else
        s.bind(index);
}

std::optional<double> Wert(const SQLite::Column& c) {
    if (c.isNull()) return std::nullopt;
    return c.getDouble();
}

constexpr const char* kAnsatzSpalten =
    "id, name, angesetzt_am, obst, menge_l, mostgewicht_oe, saeure_gl, hefe_name, hefe_alk_min, "
    "hefe_alk_max, notiz, stand, aenderung";
constexpr const char* kEintragSpalten =
    "id, ansatz_id, zeitpunkt, mostgewicht_oe, temperatur_c, saeure_gl, ph, so2_frei_mgl, "
    "massnahme, menge, notiz, aenderung, coalesce(schluessel, '')";

TAnsatz AnsatzAus(const SQLite::Statement& s) {
    TAnsatz a;
    a.Id = s.getColumn(0).getInt64();
    a.Name = s.getColumn(1).getString();
    a.AngesetztAm = s.getColumn(2).getString();
    a.Obst = s.getColumn(3).getString();
    a.Menge = Wert(s.getColumn(4));
    a.Mostgewicht = Wert(s.getColumn(5));
    a.Saeure = Wert(s.getColumn(6));
    a.HefeName = s.getColumn(7).getString();
    a.HefeAlkMin = Wert(s.getColumn(8));
    a.HefeAlkMax = Wert(s.getColumn(9));
    a.Notiz = s.getColumn(10).getString();
    a.Stand = StandAusText(s.getColumn(11).getString()).value_or(TStand::InGaerung);
    a.Aenderung = s.getColumn(12).getInt64();
    return a;
}

TEintrag EintragAus(const SQLite::Statement& s) {
    TEintrag e;
    e.Id = s.getColumn(0).getInt64();
    e.AnsatzId = s.getColumn(1).getInt64();
    e.Zeitpunkt = s.getColumn(2).getString();
    e.Mostgewicht = Wert(s.getColumn(3));
    e.Temperatur = Wert(s.getColumn(4));
    e.Saeure = Wert(s.getColumn(5));
    e.Ph = Wert(s.getColumn(6));
    e.So2Frei = Wert(s.getColumn(7));
    e.Massnahme = MassnahmeAusName(s.getColumn(8).getString()).value_or(TMassnahme::Keine);
    e.Menge = Wert(s.getColumn(9));
    e.Notiz = s.getColumn(10).getString();
    e.Aenderung = s.getColumn(11).getInt64();
    e.Schluessel = s.getColumn(12).getString();
    return e;
}

// Binds a batch's fields from parameter 1 on, in the order of kAnsatzSpalten
// without the id.
void BindeAnsatz(SQLite::Statement& s, const TAnsatz& a) {
    s.bind(1, a.Name);
    s.bind(2, a.AngesetztAm);
    s.bind(3, a.Obst);
    Binde(s, 4, a.Menge);
    Binde(s, 5, a.Mostgewicht);
    Binde(s, 6, a.Saeure);
    s.bind(7, a.HefeName);
    Binde(s, 8, a.HefeAlkMin);
    Binde(s, 9, a.HefeAlkMax);
    s.bind(10, a.Notiz);
    s.bind(11, std::string(StandText(a.Stand)));
}

void BindeEintrag(SQLite::Statement& s, const TEintrag& e) {
    s.bind(1, e.AnsatzId);
    s.bind(2, e.Zeitpunkt);
    Binde(s, 3, e.Mostgewicht);
    Binde(s, 4, e.Temperatur);
    Binde(s, 5, e.Saeure);
    Binde(s, 6, e.Ph);
    Binde(s, 7, e.So2Frei);
    if (e.Massnahme == TMassnahme::Keine)
        s.bind(8);
    else
        s.bind(8, std::string(MassnahmeName(e.Massnahme)));
    Binde(s, 9, e.Menge);
    s.bind(10, e.Notiz);
}

// Parameter 11 of an insert: the key, or NULL, which UNIQUE lets repeat.
void BindeSchluessel(SQLite::Statement& s, const TEintrag& e) {
    if (e.Schluessel.empty())
        s.bind(11);
    else
        s.bind(11, e.Schluessel);
}

constexpr const char* kEintragEinfuegen =
    "INSERT INTO eintrag (ansatz_id, zeitpunkt, mostgewicht_oe, temperatur_c, saeure_gl, ph, "
    "so2_frei_mgl, massnahme, menge, notiz, schluessel) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

std::string Ohne(std::string text) {
    const auto anfang = text.find_first_not_of(" \t\r\n");
    if (anfang == std::string::npos) return {};
    return text.substr(anfang, text.find_last_not_of(" \t\r\n") - anfang + 1);
}

// A figure outside its range, with the range's own German reason.
void ImBereich(const TBereich& bereich, const std::optional<double>& wert, const char* ungueltig) {
    if (!wert) return;
    if (!std::isfinite(*wert)) throw JournalFailure(ungueltig);
    try {
        Pruefen(bereich, *wert);
    } catch (const RangeFailure& failure) {
        throw JournalFailure(failure.what());
    }
}

void Pruefe(const TAnsatz& a) {
    if (Ohne(a.Name).empty()) throw JournalFailure("Bitte einen Namen für den Ansatz eingeben.");
    if (!IstDatum(a.AngesetztAm))
        throw JournalFailure("„" + a.AngesetztAm + "“ ist kein gültiges Datum.");
    const auto imBereich = [](const TBereich& b, const std::optional<double>& w) {
        ImBereich(b, w, "Eine Zahl des Ansatzes ist ungültig.");
    };
    imBereich(bereich::Ansatzmenge, a.Menge);
    imBereich(bereich::Mostgewicht, a.Mostgewicht);
    imBereich(bereich::Saeure, a.Saeure);
    imBereich(bereich::HefeAlkMin, a.HefeAlkMin);
    imBereich(bereich::HefeAlkMax, a.HefeAlkMax);
    if (a.HefeAlkMin && a.HefeAlkMax) {
        try {
            HefeToleranzenPruefen(*a.HefeAlkMin, *a.HefeAlkMax);
        } catch (const RangeFailure& failure) {
            throw JournalFailure(failure.what());
        }
    }
}

const TBereich& MengenBereich(TMassnahme m) {
    return m == TMassnahme::Wasser ? bereich::MassnahmeLiter : bereich::MassnahmeGramm;
}

void Pruefe(const TEintrag& e) {
    if (!IstZeitpunkt(e.Zeitpunkt))
        throw JournalFailure("„" + e.Zeitpunkt + "“ ist kein gültiger Zeitpunkt.");
    const auto imBereich = [](const TBereich& b, const std::optional<double>& w) {
        ImBereich(b, w, "Eine Zahl des Eintrags ist ungültig.");
    };
    imBereich(bereich::Mostgewicht, e.Mostgewicht);
    imBereich(bereich::Temperatur, e.Temperatur);
    imBereich(bereich::Saeure, e.Saeure);
    imBereich(bereich::PhWert, e.Ph);
    imBereich(bereich::So2Frei, e.So2Frei);
    if (HatMenge(e.Massnahme) && !e.Menge)
        throw JournalFailure("Bitte die Menge für „" + std::string(MassnahmeText(e.Massnahme)) +
                             "“ eingeben.");
    if (!HatMenge(e.Massnahme) && e.Menge)
        throw JournalFailure("„" + std::string(MassnahmeText(e.Massnahme)) + "“ hat keine Menge.");
    if (HatMenge(e.Massnahme)) imBereich(MengenBereich(e.Massnahme), e.Menge);
    const bool etwas = e.Mostgewicht || e.Temperatur || e.Saeure || e.Ph || e.So2Frei ||
                       e.Massnahme != TMassnahme::Keine || !Ohne(e.Notiz).empty();
    if (!etwas)
        throw JournalFailure(
            "Ein Eintrag braucht mindestens einen Messwert, eine Maßnahme oder eine Notiz.");
}

std::optional<std::chrono::sys_days> Tag(std::string_view text) {
    if (text.size() < 10) return std::nullopt;
    for (std::size_t i : {4u, 7u})
        if (text[i] != '-') return std::nullopt;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const auto zahl = [&](std::size_t von, std::size_t laenge) {
        int z = 0;
        for (std::size_t i = von; i < von + laenge; ++i) z = z * 10 + (text[i] - '0');
        return z;
    };
    const std::chrono::year_month_day tag{std::chrono::year(zahl(0, 4)),
                                          std::chrono::month(unsigned(zahl(5, 2))),
                                          std::chrono::day(unsigned(zahl(8, 2)))};
    if (!tag.ok()) return std::nullopt;
    return std::chrono::sys_days(tag);
}

}  // namespace

std::string_view StandText(TStand stand) {
    for (const TStandName& s : kStaende)
        if (s.stand == stand) return s.text;
    return kStaende[0].text;
}

std::optional<TStand> StandAusText(std::string_view text) {
    for (const TStandName& s : kStaende)
        if (s.text == text) return s.stand;
    return std::nullopt;
}

std::string_view MassnahmeName(TMassnahme m) {
    const TMassnahmeName* n = Finde(m);
    return n ? n->name : std::string_view{};
}

std::string_view MassnahmeEinheit(TMassnahme m) {
    const TMassnahmeName* n = Finde(m);
    return n ? n->einheit : std::string_view{};
}

std::string_view MassnahmeText(TMassnahme m) {
    static const std::vector<std::string> texte = [] {
        std::vector<std::string> t;
        for (const TMassnahmeName& n : kMassnahmen)
            t.push_back(std::string(n.name) + (n.einheit.empty() ? "" : " ") + std::string(n.einheit));
        return t;
    }();
    for (std::size_t i = 0; i < std::size(kMassnahmen); ++i)
        if (kMassnahmen[i].art == m) return texte[i];
    return {};
}

std::optional<TMassnahme> MassnahmeAusName(std::string_view name) {
    for (const TMassnahmeName& n : kMassnahmen)
        if (n.name == name) return n.art;
    return std::nullopt;
}

bool IstDatum(std::string_view text) { return text.size() == 10 && Tag(text).has_value(); }

bool IstZeitpunkt(std::string_view text) {
    if (text.size() != 16 || !Tag(text.substr(0, 10)) || text[10] != ' ' || text[13] != ':')
        return false;
    for (std::size_t i : {11u, 12u, 14u, 15u})
        if (text[i] < '0' || text[i] > '9') return false;
    const int stunde = (text[11] - '0') * 10 + (text[12] - '0');
    const int minute = (text[14] - '0') * 10 + (text[15] - '0');
    return stunde < 24 && minute < 60;
}

void EintragPruefen(const TEintrag& eintrag) { Pruefe(eintrag); }

std::vector<TEintrag> NeueEintraege(const std::vector<TEintrag>& vorhanden,
                                    const std::vector<TEintrag>& eingelesen) {
    const auto ohneIds = [](TEintrag e) {
        e.Id = e.AnsatzId = e.Aenderung = 0;
        e.Schluessel.clear();
        return e;
    };
    std::multimap<std::string, TEintrag> offen;  // by time, not yet answered for
    for (const TEintrag& v : vorhanden) offen.emplace(v.Zeitpunkt, ohneIds(v));
    std::vector<TEintrag> neu;
    for (const TEintrag& e : eingelesen) {
        const TEintrag ohne = ohneIds(e);
        const auto [von, bis] = offen.equal_range(ohne.Zeitpunkt);
        const auto gleich = std::find_if(von, bis, [&](const auto& v) { return v.second == ohne; });
        if (gleich != bis)
            offen.erase(gleich);
        else
            neu.push_back(e);
    }
    return neu;
}

TAbgeleitet Ableiten(const TAnsatz& ansatz, const TEintrag& eintrag) {
    TAbgeleitet a;
    const auto angesetzt = Tag(ansatz.AngesetztAm);
    const auto tag = Tag(std::string_view(eintrag.Zeitpunkt).substr(0, 10));
    if (angesetzt && tag) a.Tage = int((*tag - *angesetzt).count());
    if (ansatz.Mostgewicht && eintrag.Mostgewicht) {
        try {
            a.Alkohol = AlkoholJetzt(*ansatz.Mostgewicht, *eintrag.Mostgewicht);
        } catch (const CalcFailure&) {
            // A reading above the starting weight, or a negative start: no alcohol to show.
        }
        if (a.Alkohol && *ansatz.Mostgewicht > 0)
            a.Vergaerungsgrad =
                (*ansatz.Mostgewicht - *eintrag.Mostgewicht) / *ansatz.Mostgewicht * 100;
    }
    return a;
}

std::string HeuteLokal() {
    const std::time_t jetzt = std::time(nullptr);
    std::tm lokal{};
    localtime_r(&jetzt, &lokal);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &lokal);
    return text;
}

fs::path StandardPfad() {
    fs::path basis;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative value is invalid and is ignored, as the XDG rules ask.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        basis = xdg;
    } else {
        const char* home = std::getenv("HOME");
        basis = fs::path(home && *home ? home : "/") / ".local" / "share";
    }
    return basis / "zarnikel" / "gaerprotokoll.sqlite";
}

TGaerprotokoll::TGaerprotokoll(fs::path datei, std::string heute, int wartezeitMs)
    : datei_(std::move(datei)), wartezeitMs_(wartezeitMs) {
    Oeffnen(heute);
}

TGaerprotokoll::~TGaerprotokoll() = default;

std::string TGaerprotokoll::Genannt() const { return "„" + datei_.string() + "“"; }

void TGaerprotokoll::Oeffnen(const std::string& heute) {
    const auto lesend = [this] {
        return std::make_unique<SQLite::Database>(datei_.string(), SQLite::OPEN_READONLY,
                                                  wartezeitMs_);
    };
    const auto fremd = [this] {
        return "Die Datei " + Genannt() +
               " ist kein Gärprotokoll von Zarnikel. Sie wird weder gelesen noch verändert.";
    };
    const auto beschaedigt = [this] {
        return "Das Gärprotokoll " + Genannt() +
               " ist beschädigt und wird nicht verändert. Bitte die Datei beiseitelegen und eine "
               "Sicherung wiederherstellen.";
    };
    const auto gesperrt = [this] {
        return "Das Gärprotokoll " + Genannt() +
               " ist von einem anderen Programm gesperrt. Bitte das Fenster später noch einmal "
               "öffnen.";
    };
    std::error_code fehler;
    const bool vorhanden = fs::exists(datei_, fehler);
    bool leer = !vorhanden;
    int version = 0;

    if (vorhanden) {
        // Looked at read-only first: a file that is not ours must stay as it is.
        try {
            auto pruef = lesend();
            try {
                leer = pruef->execAndGet("PRAGMA page_count").getInt() == 0;
            } catch (const SQLite::Exception& e) {
                if (e.getExtendedErrorCode() != SQLITE_READONLY_ROLLBACK || !UnsereKopfzeile(datei_))
                    throw;
                // A program ended in the middle of a transaction, ours while
                // creating the file among them. Rolling it back restores the
                // last committed state, as any SQLite program does on opening.
                pruef.reset();
                {
                    SQLite::Database zurueck(datei_.string(), SQLite::OPEN_READWRITE, wartezeitMs_);
                    zurueck.execAndGet("PRAGMA page_count");
                }
                pruef = lesend();
                leer = pruef->execAndGet("PRAGMA page_count").getInt() == 0;
            }
            if (!leer) {
                const int id = pruef->execAndGet("PRAGMA application_id").getInt();
                version = pruef->execAndGet("PRAGMA user_version").getInt();
                if (id != kApplicationId) {
                    hinweis_ = fremd();
                    return;
                }
                const std::string pruefung = pruef->execAndGet("PRAGMA quick_check").getString();
                if (pruefung != "ok") {
                    hinweis_ = beschaedigt();
                    return;
                }
                if (version > kSchemaVersion) {
                    db_ = std::move(pruef);
                    zugang_ = TZugang::NurLesen;
                    hinweis_ = "Das Gärprotokoll " + Genannt() +
                               " stammt aus einer neueren Version von Zarnikel. Es wird nur "
                               "angezeigt und nicht verändert.";
                    return;
                }
            }
        } catch (const SQLite::Exception& e) {
            if (Primaer(e) == SQLITE_NOTADB)
                hinweis_ = fremd();
            else if (Primaer(e) == SQLITE_CORRUPT)
                hinweis_ = beschaedigt();
            else if (Primaer(e) == SQLITE_BUSY || Primaer(e) == SQLITE_LOCKED)
                hinweis_ = gesperrt();
            else if (Primaer(e) == SQLITE_READONLY || Primaer(e) == SQLITE_CANTOPEN ||
                     Primaer(e) == SQLITE_PERM)
                hinweis_ = "Das Gärprotokoll " + Genannt() +
                           " kann nicht geöffnet werden: keine Schreibrechte in seinem Ordner.";
            else
                hinweis_ = "Das Gärprotokoll " + Genannt() + " kann nicht gelesen werden (" +
                           e.what() + ").";
            return;
        }
    } else {
        fs::create_directories(datei_.parent_path(), fehler);
        if (fehler) {
            hinweis_ = "Das Gärprotokoll " + Genannt() + " kann nicht angelegt werden: " +
                       "der Ordner lässt sich nicht anlegen.";
            return;
        }
    }

    try {
        const int flags = SQLite::OPEN_READWRITE | (leer ? SQLite::OPEN_CREATE : 0);
        db_ = std::make_unique<SQLite::Database>(datei_.string(), flags, wartezeitMs_);
        // SQLite opens a file it may not write read-only without saying so.
        if (sqlite3_db_readonly(db_->getHandle(), "main") == 1) {
            zugang_ = TZugang::NurLesen;
            hinweis_ = "Das Gärprotokoll " + Genannt() +
                       " kann nicht geschrieben werden: keine Schreibrechte. Es wird nur "
                       "angezeigt.";
            if (leer) db_.reset();
            return;
        }
        Einrichten();
    } catch (const SQLite::Exception& e) {
        db_.reset();
        zugang_ = TZugang::Gesperrt;
        const int code = Primaer(e);
        if (code == SQLITE_CANTOPEN || code == SQLITE_READONLY || code == SQLITE_PERM) {
            hinweis_ = "Das Gärprotokoll " + Genannt() + (leer ? " kann nicht angelegt werden"
                                                               : " kann nicht geöffnet werden") +
                       ": keine Schreibrechte.";
            // Written by another user, but readable: shown without changes.
            if (!leer) {
                try {
                    db_ = lesend();
                    db_->execAndGet("PRAGMA user_version");
                    zugang_ = TZugang::NurLesen;
                    hinweis_ += " Es wird nur angezeigt.";
                } catch (const SQLite::Exception&) {
                    db_.reset();
                }
            }
        } else if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
            hinweis_ = gesperrt();
        } else if (code == SQLITE_FULL) {
            hinweis_ = "Das Gärprotokoll " + Genannt() +
                       " kann nicht angelegt werden: der Datenträger ist voll.";
        } else {
            hinweis_ = "Das Gärprotokoll " + Genannt() + " kann nicht geöffnet werden (" +
                       e.what() + ").";
        }
        return;
    } catch (const std::exception& e) {
        db_.reset();
        zugang_ = TZugang::Gesperrt;
        hinweis_ = e.what();
        return;
    }
    zugang_ = TZugang::Schreiben;
    datenVersion_ = db_->execAndGet("PRAGMA data_version").getInt64();
    TagesSicherung(heute);
}

void TGaerprotokoll::Einrichten() {
    db_->exec("PRAGMA foreign_keys = ON");
    db_->exec("PRAGMA synchronous = FULL");
    // The schema is made or brought up to date before the switch to WAL, so
    // that a file cut short in between is either empty or complete. A
    // current file needs no write lock: opening never waits for another copy.
    if (db_->execAndGet("PRAGMA user_version").getInt() < kSchemaVersion) {
        SQLite::Transaction t(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        const int version = db_->execAndGet("PRAGMA user_version").getInt();
        if (version < kSchemaVersion) {
            if (version == 0 && db_->execAndGet("SELECT count(*) FROM sqlite_schema").getInt() != 0)
                throw JournalFailure("Die Datei " + Genannt() + " ist kein Gärprotokoll von Zarnikel.");
            for (int v = version; v < kSchemaVersion; ++v) kSchritte[v](*db_);
            db_->exec("PRAGMA application_id = " + std::to_string(kApplicationId));
            db_->exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
        }
        t.commit();
    }
    if (db_->execAndGet("PRAGMA journal_mode").getString() != "wal")
        db_->exec("PRAGMA journal_mode = WAL");
}

void TGaerprotokoll::Schreibbar() const {
    if (zugang_ != TZugang::Schreiben)
        throw JournalFailure(hinweis_.empty() ? "Das Gärprotokoll " + Genannt() +
                                                    " kann nicht geschrieben werden."
                                              : hinweis_);
}

void TGaerprotokoll::Fehler(const std::exception& fehler) const {
    if (const auto* e = dynamic_cast<const SQLite::Exception*>(&fehler)) {
        const int code = Primaer(*e);
        std::string grund;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            grund = "es ist von einem anderen Programm gesperrt. Bitte gleich noch einmal "
                    "versuchen.";
        else if (code == SQLITE_FULL)
            grund = "der Datenträger ist voll.";
        else if (code == SQLITE_READONLY || code == SQLITE_PERM || code == SQLITE_CANTOPEN)
            grund = "keine Schreibrechte.";
        else
            grund = e->what() + std::string(".");
        throw JournalFailure("Das Gärprotokoll " + Genannt() +
                             " kann nicht geschrieben werden: " + grund +
                             " Es wurde nichts geändert.");
    }
    if (const auto* e = dynamic_cast<const TGeaendertFailure*>(&fehler)) throw *e;
    if (const auto* e = dynamic_cast<const JournalFailure*>(&fehler)) throw *e;
    throw JournalFailure("Das Gärprotokoll " + Genannt() + " kann nicht geschrieben werden: " +
                         fehler.what());
}

std::vector<TAnsatz> TGaerprotokoll::Ansaetze() const {
    std::vector<TAnsatz> ansaetze;
    if (!db_) return ansaetze;
    SQLite::Statement s(*db_, std::string("SELECT ") + kAnsatzSpalten +
                                  " FROM ansatz ORDER BY stand = 'abgefüllt', angesetzt_am DESC, "
                                  "id DESC");
    while (s.executeStep()) ansaetze.push_back(AnsatzAus(s));
    return ansaetze;
}

std::optional<TAnsatz> TGaerprotokoll::Ansatz(std::int64_t id) const {
    if (!db_) return std::nullopt;
    SQLite::Statement s(*db_, std::string("SELECT ") + kAnsatzSpalten + " FROM ansatz WHERE id = ?");
    s.bind(1, id);
    if (!s.executeStep()) return std::nullopt;
    return AnsatzAus(s);
}

std::vector<TEintrag> TGaerprotokoll::Eintraege(std::int64_t ansatzId) const {
    std::vector<TEintrag> eintraege;
    if (!db_) return eintraege;
    SQLite::Statement s(*db_, std::string("SELECT ") + kEintragSpalten +
                                  " FROM eintrag WHERE ansatz_id = ? ORDER BY zeitpunkt, id");
    s.bind(1, ansatzId);
    while (s.executeStep()) eintraege.push_back(EintragAus(s));
    return eintraege;
}

std::optional<TEintrag> TGaerprotokoll::Eintrag(std::int64_t id) const {
    if (!db_) return std::nullopt;
    SQLite::Statement s(*db_, std::string("SELECT ") + kEintragSpalten + " FROM eintrag WHERE id = ?");
    s.bind(1, id);
    if (!s.executeStep()) return std::nullopt;
    return EintragAus(s);
}

int TGaerprotokoll::AnzahlEintraege(std::int64_t ansatzId) const {
    if (!db_) return 0;
    SQLite::Statement s(*db_, "SELECT count(*) FROM eintrag WHERE ansatz_id = ?");
    s.bind(1, ansatzId);
    s.executeStep();
    return s.getColumn(0).getInt();
}

// Runs `aenderung` as one write transaction, committed before it returns;
// any failure rolls it back and reaches the caller as a JournalFailure.
template <class F>
auto TGaerprotokoll::Transaktion(F&& aenderung) {
    Schreibbar();
    // A file deleted or moved away while open would take every later change
    // with it when the program ends.
    int verschoben = 0;
    if (sqlite3_file_control(db_->getHandle(), "main", SQLITE_FCNTL_HAS_MOVED, &verschoben) ==
            SQLITE_OK &&
        verschoben)
        throw JournalFailure("Das Gärprotokoll " + Genannt() +
                             " ist nicht mehr da: es wurde gelöscht oder verschoben. Es wurde "
                             "nichts gespeichert; bitte das Fenster schließen und neu öffnen.");
    try {
        SQLite::Transaction t(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        // A newer version may have taken the file up to its schema since it
        // was opened here.
        if (db_->execAndGet("PRAGMA user_version").getInt() > kSchemaVersion) {
            zugang_ = TZugang::NurLesen;
            hinweis_ = "Das Gärprotokoll " + Genannt() +
                       " stammt inzwischen aus einer neueren Version von Zarnikel. Es wird nur "
                       "angezeigt und nicht verändert.";
            throw JournalFailure(hinweis_);
        }
        if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
            aenderung();
            t.commit();
        } else {
            auto ergebnis = aenderung();
            t.commit();
            return ergebnis;
        }
    } catch (const std::exception& e) {
        Fehler(e);
    }
}

void TGaerprotokoll::AnsatzVorhanden(std::int64_t id) {
    SQLite::Statement pruef(*db_, "SELECT 1 FROM ansatz WHERE id = ?");
    pruef.bind(1, id);
    if (!pruef.executeStep())
        throw TGeaendertFailure("Den Ansatz gibt es im Gärprotokoll " + Genannt() +
                                    " nicht mehr; ein anderes Programm hat ihn gelöscht.",
                                TGeaendertFailure::TArt::AnsatzGeloescht);
}

// After an update that matched no row: tells whether the row is gone or
// holds another change than the one it was read with.
void TGaerprotokoll::NichtGeschrieben(const char* tabelle, std::int64_t id) {
    SQLite::Statement pruef(*db_, std::string("SELECT 1 FROM ") + tabelle + " WHERE id = ?");
    pruef.bind(1, id);
    const bool da = pruef.executeStep();
    const std::string was = std::string(tabelle) == "ansatz" ? "Den Ansatz" : "Den Eintrag";
    if (!da)
        throw TGeaendertFailure(was + " gibt es im Gärprotokoll " + Genannt() +
                                    " nicht mehr; ein anderes Programm hat ihn gelöscht.",
                                TGeaendertFailure::TArt::Geloescht);
    throw TGeaendertFailure(was + " hat inzwischen ein anderes Programm im Gärprotokoll " +
                                Genannt() + " geändert. Es wurde nichts gespeichert.",
                            TGeaendertFailure::TArt::Geaendert);
}

std::int64_t TGaerprotokoll::AnsatzAnlegen(const TAnsatz& ansatz) {
    Schreibbar();
    Pruefe(ansatz);
    return Transaktion([&] {
        SQLite::Statement s(*db_,
                            "INSERT INTO ansatz (name, angesetzt_am, obst, menge_l, mostgewicht_oe, "
                            "saeure_gl, hefe_name, hefe_alk_min, hefe_alk_max, notiz, stand) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        BindeAnsatz(s, ansatz);
        s.exec();
        return db_->getLastInsertRowid();
    });
}

std::int64_t TGaerprotokoll::AnsatzAendern(const TAnsatz& ansatz) {
    Schreibbar();
    Pruefe(ansatz);
    return Transaktion([&] {
        SQLite::Statement s(*db_,
                            "UPDATE ansatz SET name = ?, angesetzt_am = ?, obst = ?, menge_l = ?, "
                            "mostgewicht_oe = ?, saeure_gl = ?, hefe_name = ?, hefe_alk_min = ?, "
                            "hefe_alk_max = ?, notiz = ?, stand = ?, aenderung = aenderung + 1 "
                            "WHERE id = ? AND aenderung = ?");
        BindeAnsatz(s, ansatz);
        s.bind(12, ansatz.Id);
        s.bind(13, ansatz.Aenderung);
        if (s.exec() == 0) NichtGeschrieben("ansatz", ansatz.Id);
        return ansatz.Aenderung + 1;
    });
}

void TGaerprotokoll::AnsatzLoeschen(std::int64_t id) {
    Transaktion([&] {
        SQLite::Statement s(*db_, "DELETE FROM ansatz WHERE id = ?");
        s.bind(1, id);
        s.exec();
    });
}

std::int64_t TGaerprotokoll::EintragAnlegen(const TEintrag& eintrag) {
    Schreibbar();
    Pruefe(eintrag);
    return Transaktion([&]() -> std::int64_t {
        if (!eintrag.Schluessel.empty()) {
            SQLite::Statement schon(*db_, "SELECT id FROM eintrag WHERE schluessel = ?");
            schon.bind(1, eintrag.Schluessel);
            if (schon.executeStep()) return schon.getColumn(0).getInt64();
        }
        AnsatzVorhanden(eintrag.AnsatzId);
        SQLite::Statement s(*db_, kEintragEinfuegen);
        BindeEintrag(s, eintrag);
        BindeSchluessel(s, eintrag);
        s.exec();
        return db_->getLastInsertRowid();
    });
}

std::int64_t TGaerprotokoll::EintragAendern(const TEintrag& eintrag) {
    Schreibbar();
    Pruefe(eintrag);
    return Transaktion([&] {
        AnsatzVorhanden(eintrag.AnsatzId);
        SQLite::Statement s(*db_,
                            "UPDATE eintrag SET ansatz_id = ?, zeitpunkt = ?, mostgewicht_oe = ?, "
                            "temperatur_c = ?, saeure_gl = ?, ph = ?, so2_frei_mgl = ?, "
                            "massnahme = ?, menge = ?, notiz = ?, aenderung = aenderung + 1 "
                            "WHERE id = ? AND aenderung = ?");
        BindeEintrag(s, eintrag);
        s.bind(11, eintrag.Id);
        s.bind(12, eintrag.Aenderung);
        if (s.exec() == 0) NichtGeschrieben("eintrag", eintrag.Id);
        return eintrag.Aenderung + 1;
    });
}

void TGaerprotokoll::EintragLoeschen(std::int64_t id) {
    Transaktion([&] {
        SQLite::Statement s(*db_, "DELETE FROM eintrag WHERE id = ?");
        s.bind(1, id);
        s.exec();
    });
}

int TGaerprotokoll::EintraegeUebernehmen(std::int64_t ansatzId,
                                         const std::vector<TEintrag>& eintraege) {
    Schreibbar();
    for (const TEintrag& e : eintraege) Pruefe(e);
    return Transaktion([&] {
        AnsatzVorhanden(ansatzId);
        SQLite::Statement s(*db_, kEintragEinfuegen);
        int neu = 0;
        for (TEintrag e : NeueEintraege(Eintraege(ansatzId), eintraege)) {
            e.AnsatzId = ansatzId;
            e.Schluessel.clear();
            BindeEintrag(s, e);
            BindeSchluessel(s, e);
            s.exec();
            s.reset();
            ++neu;
        }
        return neu;
    });
}

bool TGaerprotokoll::VonAussenGeaendert() {
    if (!db_) return false;
    try {
        const std::int64_t version = db_->execAndGet("PRAGMA data_version").getInt64();
        const bool geaendert = version != datenVersion_;
        datenVersion_ = version;
        return geaendert;
    } catch (const SQLite::Exception&) {
        return false;  // locked for the moment: looked at again at the next activation
    }
}

fs::path TGaerprotokoll::SicherungsOrdner() const { return datei_.parent_path() / "Sicherungen"; }

std::vector<fs::path> TGaerprotokoll::Sicherungen() const {
    std::vector<fs::path> sicherungen;
    std::error_code fehler;
    for (const auto& eintrag : fs::directory_iterator(SicherungsOrdner(), fehler)) {
        const std::string name = eintrag.path().filename().string();
        if (eintrag.is_regular_file(fehler) && IstSicherungsName(name))
            sicherungen.push_back(eintrag.path());
    }
    // A day's backup is made at its first opening, before any copy saved
    // later that day ahead of a restore.
    const auto zeit = [](const fs::path& p) {
        std::string stamm = p.stem().string();
        if (stamm.size() == std::string("gaerprotokoll-YYYY-MM-DD").size()) stamm += "-000000";
        return stamm;
    };
    std::sort(sicherungen.begin(), sicherungen.end(),
              [&](const fs::path& a, const fs::path& b) { return zeit(a) > zeit(b); });
    return sicherungen;
}

void TGaerprotokoll::SichernNach(const fs::path& ziel) {
    fs::create_directories(ziel.parent_path());
    // Written under a temporary name, so that a backup cut short is never
    // taken for one; a name of this process's own, so that two copies opening
    // the journal at once never write into each other's.
    fs::path vorlaeufig = ziel;
    vorlaeufig += "." + std::to_string(::getpid()) + ".tmp";
    fs::remove(vorlaeufig);
    try {
        SQLite::Database kopie(vorlaeufig.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        {
            SQLite::Backup sicherung(kopie, *db_);
            if (sicherung.executeStep() != SQLITE_DONE)
                throw SQLite::Exception("database is locked", SQLITE_BUSY);
        }
        // A single file that reads anywhere, also from a read-only place.
        kopie.exec("PRAGMA journal_mode = DELETE");
    } catch (...) {
        std::error_code egal;
        fs::remove(vorlaeufig, egal);
        throw;
    }
    // The other copy was quicker: its backup of the same day stands.
    std::error_code egal;
    if (fs::exists(ziel, egal)) {
        fs::remove(vorlaeufig, egal);
        return;
    }
    fs::rename(vorlaeufig, ziel);
}

void TGaerprotokoll::Aufraeumen() {
    const std::vector<fs::path> sicherungen = Sicherungen();
    std::error_code fehler;
    for (std::size_t i = kSicherungenBehalten; i < sicherungen.size(); ++i)
        fs::remove(sicherungen[i], fehler);
}

void TGaerprotokoll::TagesSicherung(const std::string& heute) {
    const fs::path ziel = SicherungsOrdner() / ("gaerprotokoll-" + heute + ".sqlite");
    std::error_code fehler;
    if (fs::exists(ziel, fehler)) return;
    try {
        SichernNach(ziel);
        Aufraeumen();
    } catch (const std::exception& e) {
        // The journal itself is fine; only the day's copy is missing.
        hinweis_ = "Die tägliche Sicherung " + ("„" + ziel.string() + "“") +
                   " konnte nicht angelegt werden (" + e.what() + ").";
    }
}

void TGaerprotokoll::SicherungWiederherstellen(const fs::path& sicherung, const std::string& jetzt) {
    Schreibbar();
    const std::string genannt = "„" + sicherung.string() + "“";
    std::unique_ptr<SQLite::Database> quelle;
    try {
        quelle = std::make_unique<SQLite::Database>(sicherung.string(), SQLite::OPEN_READONLY,
                                                    wartezeitMs_);
        const bool unsere =
            quelle->execAndGet("PRAGMA application_id").getInt() == kApplicationId &&
            quelle->execAndGet("PRAGMA user_version").getInt() <= kSchemaVersion &&
            quelle->execAndGet("PRAGMA quick_check").getString() == "ok";
        if (!unsere) throw JournalFailure("");
    } catch (const std::exception&) {
        throw JournalFailure("Die Datei " + genannt +
                             " ist keine lesbare Sicherung eines Gärprotokolls. Es wurde nichts "
                             "geändert.");
    }
    try {
        SichernNach(SicherungsOrdner() / ("gaerprotokoll-" + jetzt + ".sqlite"));
    } catch (const std::exception& e) {
        throw JournalFailure("Der jetzige Stand von " + Genannt() +
                             " lässt sich nicht sichern, darum wurde nichts wiederhergestellt (" +
                             e.what() + ").");
    }
    try {
        // One write transaction on the journal: the other copies see the old
        // or the restored state, never a mixture.
        {
            // Finished before its source is closed: a connection with a
            // backup still attached cannot close.
            SQLite::Backup zurueck(*db_, *quelle);
            if (zurueck.executeStep() != SQLITE_DONE)
                throw SQLite::Exception("database is locked", SQLITE_BUSY);
        }
        quelle.reset();
        Einrichten();
    } catch (const std::exception& e) {
        Fehler(e);
    }
    Aufraeumen();
}

}  // namespace zarnikel
