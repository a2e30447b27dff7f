#include "journal/gaerprotokoll.h"

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <type_traits>
#include <utility>

#include "calc/ausbau.h"
#include "calc/failures.h"
#include "calc/messwerte.h"
#include "journal/empfangsstand.h"
#include "journal/geraete.h"
#include "journal/dateien.h"
#include "journal/schema.h"
#include "journal/spalten.h"
#include "journal/verbindung.h"

namespace zarnikel {
namespace fs = std::filesystem;
using namespace dateien;
using schema::HatUnsereTabellen;
using schema::SchemaAufStand;

namespace {

struct TStandName {
    TStand stand;
    std::string_view text;
};
constexpr TStandName kStaende[] = {{TStand::InGaerung, "in Gärung"},
                                   {TStand::ImAusbau, "im Ausbau"},
                                   {TStand::Abgefuellt, "abgefüllt"}};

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

// Local time as in the backups' names.
std::string Ortszeit(TGaerprotokoll::TZeit zeit, const char* format) {
    const std::time_t t = std::chrono::system_clock::to_time_t(zeit);
    std::tm lokal{};
    localtime_r(&t, &lokal);
    char text[32];
    std::strftime(text, sizeof text, format, &lokal);
    return text;
}
std::string Stempel(TGaerprotokoll::TZeit zeit) { return Ortszeit(zeit, "%Y-%m-%d-%H%M%S"); }
std::string Angezeigt(TGaerprotokoll::TZeit zeit) {
    return TZeitpunkt::Lokal(std::chrono::floor<std::chrono::seconds>(zeit)).Deutsch();
}

// "YYYY-MM-DD-HHMMSS" in local time; now for anything else.
TGaerprotokoll::TZeit AusStempel(const std::string& stempel) {
    std::tm lokal{};
    char rest = 0;
    if (stempel.size() == 17 && IstDatum(stempel.substr(0, 10)) &&
        std::sscanf(stempel.c_str(), "%4d-%2d-%2d-%2d%2d%2d%c", &lokal.tm_year, &lokal.tm_mon,
                    &lokal.tm_mday, &lokal.tm_hour, &lokal.tm_min, &lokal.tm_sec, &rest) == 6) {
        lokal.tm_year -= 1900;
        lokal.tm_mon -= 1;
        lokal.tm_isdst = -1;
        const std::time_t t = std::mktime(&lokal);
        if (t != std::time_t(-1)) return std::chrono::system_clock::from_time_t(t);
    }
    return std::chrono::system_clock::now();
}

fs::file_time_type Dateizeit(TGaerprotokoll::TZeit zeit) {
    return std::chrono::time_point_cast<fs::file_time_type::duration>(
        fs::file_time_type::clock::from_sys(zeit));
}

enum class TSicherungsArt { Keine, Taeglich, VorWiederherstellung, VorWal };

// "gaerprotokoll-YYYY-MM-DD.sqlite" daily, with "-HHMMSS" after the date
// before a restore, "gaerprotokoll-vor-wal-YYYY-MM-DD-HHMMSS.sqlite" before a
// leftover -wal was taken in.
TSicherungsArt SicherungsArt(std::string_view name) {
    constexpr std::string_view kVorne = "gaerprotokoll-", kWal = "vor-wal-", kHinten = ".sqlite";
    if (!name.starts_with(kVorne) || !name.ends_with(kHinten)) return TSicherungsArt::Keine;
    name.remove_prefix(kVorne.size());
    name.remove_suffix(kHinten.size());
    const bool wal = name.starts_with(kWal);
    if (wal) name.remove_prefix(kWal.size());
    if (name.size() < 10 || !IstDatum(name.substr(0, 10))) return TSicherungsArt::Keine;
    const std::string_view zeit = name.substr(10);
    if (zeit.empty()) return wal ? TSicherungsArt::Keine : TSicherungsArt::Taeglich;
    if (zeit.size() == 7 && zeit[0] == '-' &&
        zeit.substr(1).find_first_not_of("0123456789") == std::string_view::npos)
        return wal ? TSicherungsArt::VorWal : TSicherungsArt::VorWiederherstellung;
    return TSicherungsArt::Keine;
}

// The temporary name a backup is written under: this process's own, so that
// two copies opening the journal at once never write into each other's.
fs::path Vorlaeufig(const fs::path& ziel) {
    return Daneben(ziel, ("." + std::to_string(::getpid()) + ".tmp").c_str());
}

// Removes what a backup cut short left: its temporary file, and SQLite's
// rollback journal beside it, when the process that wrote them has ended.
void ResteEntfernen(const fs::path& ordner) {
    std::error_code fehler;
    for (const auto& eintrag : fs::directory_iterator(ordner, fehler)) {
        const std::string voll = eintrag.path().filename().string();
        std::string_view name = voll;
        for (const std::string_view begleiter : {"-journal", "-wal", "-shm"})
            if (name.ends_with(begleiter)) name.remove_suffix(begleiter.size());
        if (!name.ends_with(".tmp")) continue;
        name.remove_suffix(4);
        const auto punkt = name.rfind('.');
        if (punkt == std::string_view::npos) continue;
        const std::string_view ziffern = name.substr(punkt + 1);
        long pid = 0;
        const auto [ende, ec] =
            std::from_chars(ziffern.data(), ziffern.data() + ziffern.size(), pid);
        if (ec != std::errc() || ende != ziffern.data() + ziffern.size() || pid <= 0 ||
            SicherungsArt(name.substr(0, punkt)) == TSicherungsArt::Keine)
            continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;  // still writing
        std::error_code egal;
        if (!eintrag.is_directory(egal)) fs::remove(eintrag.path(), egal);
    }
}

using spalten::Binde;
using spalten::Wert;

constexpr const char* kAnsatzSpalten =
    "id, name, angesetzt_am, obst, menge_l, mostgewicht_oe, saeure_gl, hefe_name, hefe_alk_min, "
    "hefe_alk_max, notiz, stand, aenderung";
constexpr const char* kEintragSpalten =
    "id, ansatz_id, zeitpunkt, mostgewicht_oe, temperatur_c, saeure_gl, ph, so2_frei_mgl, "
    "massnahme, menge, notiz, aenderung, coalesce(schluessel, '') AS schluessel, unplausibel";
TAnsatz AnsatzAus(const SQLite::Statement& s) {
    TAnsatz a;
    a.Id = s.getColumn("id").getInt64();
    a.Name = s.getColumn("name").getString();
    a.AngesetztAm = s.getColumn("angesetzt_am").getString();
    a.Obst = s.getColumn("obst").getString();
    a.Menge = Wert(s.getColumn("menge_l"));
    a.Mostgewicht = Wert(s.getColumn("mostgewicht_oe"));
    a.Saeure = Wert(s.getColumn("saeure_gl"));
    a.HefeName = s.getColumn("hefe_name").getString();
    a.HefeAlkMin = Wert(s.getColumn("hefe_alk_min"));
    a.HefeAlkMax = Wert(s.getColumn("hefe_alk_max"));
    a.Notiz = s.getColumn("notiz").getString();
    a.Stand = StandAusText(s.getColumn("stand").getString()).value_or(TStand::InGaerung);
    a.Aenderung = s.getColumn("aenderung").getInt64();
    return a;
}

std::optional<double> Wert(sqlite3_stmt* s, int i) {
    if (sqlite3_column_type(s, i) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_double(s, i);
}

std::string Text(sqlite3_stmt* s, int i) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return text ? std::string(text, std::size_t(sqlite3_column_bytes(s, i))) : std::string();
}

// Where each of kEintragSpalten stands in a query's row, looked up by name
// once per query: the rows themselves are read by index.
struct TEintragSpalten {
    int id = -1, ansatzId = -1, zeitpunkt = -1, mostgewicht = -1, temperatur = -1, saeure = -1,
        ph = -1, so2Frei = -1, massnahme = -1, menge = -1, notiz = -1, aenderung = -1,
        schluessel = -1, unplausibel = -1;

    explicit TEintragSpalten(sqlite3_stmt* s) {
        const std::pair<const char*, int*> namen[] = {{"id", &id},
                                                      {"ansatz_id", &ansatzId},
                                                      {"zeitpunkt", &zeitpunkt},
                                                      {"mostgewicht_oe", &mostgewicht},
                                                      {"temperatur_c", &temperatur},
                                                      {"saeure_gl", &saeure},
                                                      {"ph", &ph},
                                                      {"so2_frei_mgl", &so2Frei},
                                                      {"massnahme", &massnahme},
                                                      {"menge", &menge},
                                                      {"notiz", &notiz},
                                                      {"aenderung", &aenderung},
                                                      {"schluessel", &schluessel},
                                                      {"unplausibel", &unplausibel}};
        for (int i = 0; i < sqlite3_column_count(s); ++i)
            for (const auto& [name, platz] : namen)
                if (std::strcmp(sqlite3_column_name(s, i), name) == 0) *platz = i;
        for (const auto& [name, platz] : namen)
            if (*platz < 0)
                throw std::logic_error(std::string("Spalte ") + name + " fehlt in der Abfrage");
    }
};

TEintrag EintragAus(sqlite3_stmt* s, const TEintragSpalten& k) {
    TEintrag e;
    e.Id = sqlite3_column_int64(s, k.id);
    e.AnsatzId = sqlite3_column_int64(s, k.ansatzId);
    e.Zeitpunkt = Text(s, k.zeitpunkt);
    e.Mostgewicht = Wert(s, k.mostgewicht);
    e.Temperatur = Wert(s, k.temperatur);
    e.Saeure = Wert(s, k.saeure);
    e.Ph = Wert(s, k.ph);
    e.So2Frei = Wert(s, k.so2Frei);
    if (sqlite3_column_type(s, k.massnahme) != SQLITE_NULL)
        e.Massnahme = MassnahmeAusName(Text(s, k.massnahme)).value_or(TMassnahme::Keine);
    e.Menge = Wert(s, k.menge);
    e.Notiz = Text(s, k.notiz);
    e.Aenderung = sqlite3_column_int64(s, k.aenderung);
    e.Schluessel = Text(s, k.schluessel);
    e.Unplausibel = sqlite3_column_int(s, k.unplausibel) != 0;
    return e;
}

// A batch's fields, each to the parameter of its column's name.
void BindeAnsatz(SQLite::Statement& s, const TAnsatz& a) {
    s.bind(":name", a.Name);
    s.bind(":angesetzt_am", a.AngesetztAm);
    s.bind(":obst", a.Obst);
    Binde(s, ":menge_l", a.Menge);
    Binde(s, ":mostgewicht_oe", a.Mostgewicht);
    Binde(s, ":saeure_gl", a.Saeure);
    s.bind(":hefe_name", a.HefeName);
    Binde(s, ":hefe_alk_min", a.HefeAlkMin);
    Binde(s, ":hefe_alk_max", a.HefeAlkMax);
    s.bind(":notiz", a.Notiz);
    s.bind(":stand", std::string(StandText(a.Stand)));
}

void BindeEintrag(SQLite::Statement& s, const TEintrag& e) {
    s.bind(":ansatz_id", e.AnsatzId);
    s.bind(":zeitpunkt", e.Zeitpunkt);
    Binde(s, ":mostgewicht_oe", e.Mostgewicht);
    Binde(s, ":temperatur_c", e.Temperatur);
    Binde(s, ":saeure_gl", e.Saeure);
    Binde(s, ":ph", e.Ph);
    Binde(s, ":so2_frei_mgl", e.So2Frei);
    if (e.Massnahme == TMassnahme::Keine)
        s.bind(":massnahme");
    else
        s.bind(":massnahme", std::string(MassnahmeName(e.Massnahme)));
    Binde(s, ":menge", e.Menge);
    s.bind(":notiz", e.Notiz);
}

// The key of an insert, or NULL, which UNIQUE lets repeat, and its mark,
// which only an insert sets.
void BindeSchluessel(SQLite::Statement& s, const TEintrag& e) {
    if (e.Schluessel.empty())
        s.bind(":schluessel");
    else
        s.bind(":schluessel", e.Schluessel);
    s.bind(":unplausibel", int(e.Unplausibel));
}

constexpr const char* kEintragEinfuegen =
    "INSERT INTO eintrag (ansatz_id, zeitpunkt, mostgewicht_oe, temperatur_c, saeure_gl, ph, "
    "so2_frei_mgl, massnahme, menge, notiz, schluessel, unplausibel) "
    "VALUES (:ansatz_id, :zeitpunkt, :mostgewicht_oe, :temperatur_c, :saeure_gl, :ph, "
    ":so2_frei_mgl, :massnahme, :menge, :notiz, :schluessel, :unplausibel)";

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
            t.push_back(std::string(n.name) + (n.einheit.empty() ? "" : " ") +
                        std::string(n.einheit));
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

std::optional<std::chrono::sys_days> TagAus(std::string_view text) { return TagLesen(text); }

bool IstDatum(std::string_view text) { return text.size() == 10 && TagAus(text).has_value(); }

void EintragPruefen(const TEintrag& eintrag) { Pruefe(eintrag); }

namespace {

// The same reading, measure and note at the same time; ids and keys aside.
bool GleicheLesung(const TEintrag& a, const TEintrag& b) {
    return a.Zeitpunkt == b.Zeitpunkt && a.Mostgewicht == b.Mostgewicht &&
           a.Temperatur == b.Temperatur && a.Saeure == b.Saeure && a.Ph == b.Ph &&
           a.So2Frei == b.So2Frei && a.Massnahme == b.Massnahme && a.Menge == b.Menge &&
           a.Notiz == b.Notiz;
}

}  // namespace

std::vector<std::size_t> NeueIndizes(const std::vector<TEintrag>& vorhanden,
                                     const std::vector<TEintrag>& eingelesen) {
    // Indices sorted by time instead of copies: a logger's batch can hold
    // hundreds of thousands of entries.
    std::vector<std::uint32_t> nachZeit(vorhanden.size());
    for (std::size_t i = 0; i < nachZeit.size(); ++i) nachZeit[i] = std::uint32_t(i);
    std::stable_sort(nachZeit.begin(), nachZeit.end(), [&](std::uint32_t a, std::uint32_t b) {
        return vorhanden[a].Zeitpunkt < vorhanden[b].Zeitpunkt;
    });
    std::vector<bool> beantwortet(vorhanden.size());
    std::vector<std::size_t> neu;
    for (std::size_t i = 0; i < eingelesen.size(); ++i) {
        const TEintrag& e = eingelesen[i];
        auto k = std::lower_bound(nachZeit.begin(), nachZeit.end(), e.Zeitpunkt,
                                  [&](std::uint32_t v, const std::string& zeit) {
                                      return vorhanden[v].Zeitpunkt < zeit;
                                  });
        for (; k != nachZeit.end() && vorhanden[*k].Zeitpunkt == e.Zeitpunkt; ++k)
            if (!beantwortet[*k] && GleicheLesung(vorhanden[*k], e)) break;
        if (k != nachZeit.end() && vorhanden[*k].Zeitpunkt == e.Zeitpunkt)
            beantwortet[*k] = true;
        else
            neu.push_back(i);
    }
    return neu;
}

std::vector<TEintrag> NeueEintraege(const std::vector<TEintrag>& vorhanden,
                                    const std::vector<TEintrag>& eingelesen) {
    std::vector<TEintrag> neu;
    for (const std::size_t i : NeueIndizes(vorhanden, eingelesen)) neu.push_back(eingelesen[i]);
    return neu;
}

std::string HeuteLokal() { return TZeitpunkt::Jetzt().DatumText(); }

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

TGaerprotokoll::TGaerprotokoll(fs::path datei, std::string heute, int wartezeitMs,
                               std::optional<TZeit> jetzt)
    : datei_(std::move(datei)),
      wartezeitMs_(wartezeitMs),
      jetzt_(jetzt.value_or(std::chrono::system_clock::now())),
      verbindung_(std::make_unique<TVerbindung>(datei_, aufrufer_, wartezeitMs_, zugang_,
                                                hinweis_)) {
    Oeffnen(heute);
}

TGaerprotokoll::TGaerprotokoll(fs::path datei, TAufrufer aufrufer, std::string heute,
                               int wartezeitMs, std::optional<TZeit> jetzt)
    : datei_(std::move(datei)),
      aufrufer_(aufrufer),
      wartezeitMs_(wartezeitMs),
      jetzt_(jetzt.value_or(std::chrono::system_clock::now())),
      verbindung_(std::make_unique<TVerbindung>(datei_, aufrufer_, wartezeitMs_, zugang_,
                                                hinweis_)) {
    Oeffnen(heute);
}

std::string TGaerprotokoll::Spaeter() const {
    return NeuOeffnen("Bitte das Fenster später noch einmal öffnen.",
                      "Bitte später noch einmal versuchen.");
}

std::string TGaerprotokoll::Erreichbar() const {
    return NeuOeffnen(", und das Fenster neu öffnen.", ".");
}

std::string TGaerprotokoll::NeuOeffnen(const char* fenster, const char* ohneFenster) const {
    return aufrufer_ == TAufrufer::Fenster ? fenster : ohneFenster;
}

TGaerprotokoll::~TGaerprotokoll() = default;

std::string TGaerprotokoll::Genannt() const { return "„" + datei_.string() + "“"; }

namespace {

std::unique_ptr<SQLite::Database> Lesend(const fs::path& datei, int wartezeitMs) {
    return std::make_unique<SQLite::Database>(datei.string(), SQLite::OPEN_READONLY, wartezeitMs);
}

// Only looks at the file as it lies: no lock, nothing created beside it.
// Right only while nothing lies beside it that SQLite would take in.
std::unique_ptr<SQLite::Database> Unveraendert(const fs::path& datei) {
    return std::make_unique<SQLite::Database>(Uri(datei) + "?immutable=1",
                                              SQLite::OPEN_READONLY | SQLite::OPEN_URI);
}

std::string FremdHinweis(const std::string& genannt) {
    return "Die Datei " + genannt +
           " ist kein Gärprotokoll von Zarnikel. Sie wird weder gelesen noch verändert.";
}

std::string BeschaedigtHinweis(const std::string& genannt) {
    return "Das Gärprotokoll " + genannt +
           " ist beschädigt und wird nicht verändert. Bitte die Datei beiseitelegen und eine "
           "Sicherung wiederherstellen.";
}

std::string GesperrtHinweis(const std::string& genannt, const std::string& spaeter) {
    return "Das Gärprotokoll " + genannt + " ist von einem anderen Programm gesperrt. " + spaeter;
}

// Why a file that could not be looked at read-only is not opened.
std::string LeseHinweis(const SQLite::Exception& e, const std::string& genannt,
                        const std::string& spaeter, const std::string& neu) {
    const int code = Primaer(e);
    if (code == SQLITE_NOTADB) return FremdHinweis(genannt);
    if (code == SQLITE_CORRUPT) return BeschaedigtHinweis(genannt);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return GesperrtHinweis(genannt, spaeter);
    if (code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_PERM)
        return "Das Gärprotokoll " + genannt +
               " kann nicht geöffnet werden: keine Schreibrechte in seinem Ordner.";
    return "Das Gärprotokoll " + genannt + " kann nicht gelesen werden (" + e.what() +
           "). Bitte prüfen, ob sein Datenträger erreichbar ist" + neu;
}

// Whether the file has no pages yet. `zurueckrollen`: a transaction cut short
// may be rolled back first, for a file whose header is ours or empty.
bool OhneSeiten(std::unique_ptr<SQLite::Database>& pruef, const fs::path& datei, int wartezeitMs,
                bool zurueckrollen) {
    try {
        return pruef->execAndGet("PRAGMA page_count").getInt() == 0;
    } catch (const SQLite::Exception& e) {
        if (e.getExtendedErrorCode() != SQLITE_READONLY_ROLLBACK || !zurueckrollen) throw;
    }
    // A program ended in the middle of a transaction, ours while creating
    // the file among them. Rolling it back restores the last committed
    // state, as any SQLite program does on opening.
    pruef.reset();
    {
        SQLite::Database zurueck(datei.string(), SQLite::OPEN_READWRITE, wartezeitMs);
        zurueck.execAndGet("PRAGMA page_count");
    }
    pruef = Lesend(datei, wartezeitMs);
    return pruef->execAndGet("PRAGMA page_count").getInt() == 0;
}

}  // namespace

void TGaerprotokoll::Oeffnen(const std::string& heute) {
    if (!Oeffenbar()) return;
    // The header tells before SQLite touches the file: a file that is not
    // ours gets nothing beside it.
    const TKopf kopf = KopfLesen(datei_);
    if (kopf.art == TKopf::Fremd) {
        hinweis_ = FremdHinweis(Genannt());
        return;
    }
    if ((kopf.art == TKopf::Unsere && kopf.version <= kSchemaVersion) || kopf.art == TKopf::Leer)
        for (const char* endung : {"", "-wal", "-shm"}) Einengen(Daneben(datei_, endung), !*endung);
    if (kopf.art == TKopf::Unsere && kopf.version <= kSchemaVersion && !WalSichern()) return;
    bool leer = true;
    if (kopf.art != TKopf::Fehlt) {
        // Looked at read-only first: a file that is not ours must stay as it is.
        const std::optional<bool> ohneSeiten =
            NurLesendPruefen(kopf.art == TKopf::Unsere, kopf.art == TKopf::Leer);
        if (!ohneSeiten) return;
        leer = *ohneSeiten;
    } else {
        try {
            OrdnerAnlegen(datei_.parent_path());
        } catch (const std::exception&) {
            hinweis_ = "Das Gärprotokoll " + Genannt() +
                       " kann nicht angelegt werden: " + "der Ordner lässt sich nicht anlegen.";
            return;
        }
        try {
            LeerAnlegen(datei_);
        } catch (const std::exception&) {
            // Left to SQLite, which tells why in its own words.
        }
    }
    if (!SchreibendOeffnen(leer)) return;
    zugang_ = TZugang::Schreiben;
    verbindung_->DateiMerken();
    Einengen(SicherungsOrdner(), false);
    for (const fs::path& sicherung : Sicherungen()) Einengen(sicherung, false);
    verbindung_->DatenVersionMerken();
    ResteEntfernen(SicherungsOrdner());
    UhrPruefen(jetzt_);
    TagesSicherung(heute);
}

bool TGaerprotokoll::Oeffenbar() {
    // A pipe would block the program in open(), a device has no place for a
    // journal, and SQLite would create its files beside either.
    if (const std::string art = KeineDateiArt(datei_); !art.empty()) {
        hinweis_ = "Das Gärprotokoll " + Genannt() + " wird nicht geöffnet: es ist " + art +
                   ", keine gewöhnliche Datei. Bitte es beiseitelegen oder umbenennen.";
        return false;
    }
    // SQLite creates its -wal and -shm beside the file a link points to: never
    // outside the journal's own folder.
    // A dangling link counts as well: SQLite would create the journal at its target.
    const std::optional<fs::path> ziel = VerweisNachAussen(datei_);
    if (!ziel) return true;
    hinweis_ = "Das Gärprotokoll " + Genannt() + " ist ein Verweis auf „" + ziel->string() +
               "“ außerhalb seines Ordners und wird nicht geöffnet, damit dort nichts "
               "angelegt wird. Bitte die Datei selbst an diese Stelle legen oder den "
               "ganzen Ordner verknüpfen.";
    return false;
}

std::optional<bool> TGaerprotokoll::NurLesendPruefen(bool unsere, bool leererKopf) {
    try {
        const bool ruhig = unsere && !HatBegleiter(datei_);
        auto pruef = ruhig ? Unveraendert(datei_) : Lesend(datei_, wartezeitMs_);
        if (OhneSeiten(pruef, datei_, wartezeitMs_, unsere || leererKopf)) return true;
        const int id = pruef->execAndGet("PRAGMA application_id").getInt();
        const int version = pruef->execAndGet("PRAGMA user_version").getInt();
        if (id != kApplicationId) {
            hinweis_ = FremdHinweis(Genannt());
            return std::nullopt;
        }
        std::string pruefung = pruef->execAndGet("PRAGMA quick_check").getString();
        // Another copy may have begun writing while the file was read as it lay.
        if (pruefung != "ok" && ruhig && HatBegleiter(datei_))
            pruefung = Lesend(datei_, wartezeitMs_)->execAndGet("PRAGMA quick_check").getString();
        if (pruefung != "ok") {
            hinweis_ = BeschaedigtHinweis(Genannt());
            return std::nullopt;
        }
        if (version <= kSchemaVersion) return false;
        // Shown as it changes: the newer version may be writing it.
        verbindung_->Setzen(ruhig ? Lesend(datei_, wartezeitMs_) : std::move(pruef));
        zugang_ = TZugang::NurLesen;
        hinweis_ = "Das Gärprotokoll " + Genannt() +
                   " stammt aus einer neueren Version von Zarnikel. Es wird nur "
                   "angezeigt und nicht verändert.";
    } catch (const SQLite::Exception& e) {
        hinweis_ = LeseHinweis(e, Genannt(), Spaeter(), Erreichbar());
    }
    return std::nullopt;
}

bool TGaerprotokoll::SchreibendOeffnen(bool leer) {
    try {
        // Each journal object is used by one thread at a time: without SQLite's
        // lock around every call, a batch of 100,000 entries reads in two
        // thirds of the time.
        const int flags =
            SQLite::OPEN_READWRITE | (leer ? SQLite::OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
        verbindung_->SchreibendOeffnen(flags);
        // SQLite opens a file it may not write read-only without saying so.
        if (sqlite3_db_readonly(verbindung_->Db().getHandle(), "main") == 1) {
            zugang_ = TZugang::NurLesen;
            hinweis_ = "Das Gärprotokoll " + Genannt() +
                       " kann nicht geschrieben werden: keine Schreibrechte. Es wird nur "
                       "angezeigt.";
            if (leer)
                verbindung_->Schliessen();
            else  // A WAL file in a folder without rights cannot even be read.
                verbindung_->Db().execAndGet("SELECT count(*) FROM sqlite_schema");
            return false;
        }
        verbindung_->Einrichten();
        return true;
    } catch (const SQLite::Exception& e) {
        NichtSchreibend(e, leer);
    } catch (const JournalFailure& e) {
        verbindung_->Schliessen();
        zugang_ = TZugang::Gesperrt;
        hinweis_ = e.what();
    } catch (const std::exception& e) {
        // The system's words, in English, only as the cause.
        verbindung_->Schliessen();
        zugang_ = TZugang::Gesperrt;
        hinweis_ = "Das Gärprotokoll " + Genannt() + " kann nicht geöffnet werden (" + e.what() +
                   "). Bitte prüfen, ob sein Datenträger erreichbar ist" + Erreichbar();
    }
    return false;
}

void TGaerprotokoll::NichtSchreibend(const SQLite::Exception& e, bool leer) {
    verbindung_->Schliessen();
    zugang_ = TZugang::Gesperrt;
    const int code = Primaer(e);
    if (code == SQLITE_CANTOPEN || code == SQLITE_READONLY || code == SQLITE_PERM) {
        hinweis_ = "Das Gärprotokoll " + Genannt() +
                   (leer ? " kann nicht angelegt werden" : " kann nicht geöffnet werden") +
                   ": keine Schreibrechte.";
        // Written by another user, but readable: shown without changes.
        if (leer) return;
        try {
            verbindung_->Setzen(Lesend(datei_, wartezeitMs_));
            verbindung_->Db().execAndGet("PRAGMA user_version");
            zugang_ = TZugang::NurLesen;
            hinweis_ += " Es wird nur angezeigt.";
        } catch (const SQLite::Exception&) {
            verbindung_->Schliessen();
        }
    } else if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
        hinweis_ = GesperrtHinweis(Genannt(), Spaeter());
    } else if (code == SQLITE_FULL) {
        hinweis_ = "Das Gärprotokoll " + Genannt() +
                   " kann nicht angelegt werden: der Datenträger ist voll.";
    } else {
        hinweis_ = "Das Gärprotokoll " + Genannt() + " kann nicht geöffnet werden (" + e.what() +
                   "). Bitte prüfen, ob sein Datenträger erreichbar ist" + Erreichbar();
    }
}


namespace {

// The rows of both tables in the columns every version has, as text: tells
// two states of a journal apart whatever their version.
std::string Inhalt(SQLite::Database& db) {
    std::string text;
    for (const char* sql :
         {"SELECT id, name, angesetzt_am, obst, menge_l, mostgewicht_oe, saeure_gl, hefe_name, "
          "hefe_alk_min, hefe_alk_max, notiz, stand FROM ansatz ORDER BY id",
          "SELECT id, ansatz_id, zeitpunkt, mostgewicht_oe, temperatur_c, saeure_gl, ph, "
          "so2_frei_mgl, massnahme, menge, notiz FROM eintrag ORDER BY id"}) {
        SQLite::Statement s(db, sql);
        while (s.executeStep()) {
            for (int i = 0; i < s.getColumnCount(); ++i) {
                const SQLite::Column c = s.getColumn(i);
                text += c.isNull() ? std::string("\x01") : c.getString();
                text += '\x1f';
            }
            text += '\n';
        }
        text += '\x1e';
    }
    return text;
}

// The same of a file nobody writes, such as a backup.
std::string Inhalt(const fs::path& datei) {
    SQLite::Database db(Uri(datei) + "?immutable=1", SQLite::OPEN_READONLY | SQLite::OPEN_URI);
    return Inhalt(db);
}

// The whole of `von` into `nach`, in one step and so in one transaction.
void Kopieren(SQLite::Database& von, SQLite::Database& nach) {
    SQLite::Backup kopie(nach, von);
    if (kopie.executeStep() != SQLITE_DONE)
        throw SQLite::Exception("database is locked", SQLITE_BUSY);
}

// Raises the id counters of `db` to at least `vergeben`, in a transaction of its own.
void ZaehlerHochsetzen(SQLite::Database& db, const std::map<std::string, std::int64_t>& vergeben) {
    SQLite::Transaction t(db, SQLite::TransactionBehavior::IMMEDIATE);
    for (const auto& [tabelle, seq] : vergeben) {
        SQLite::Statement hoch(
            db, "UPDATE sqlite_sequence SET seq = max(seq, :seq) WHERE name = :name");
        hoch.bind(":seq", seq);
        hoch.bind(":name", tabelle);
        if (hoch.exec() == 0) {
            SQLite::Statement neu(db,
                                  "INSERT INTO sqlite_sequence (name, seq) VALUES (:name, :seq)");
            neu.bind(":name", tabelle);
            neu.bind(":seq", seq);
            neu.exec();
        }
    }
    t.commit();
}

}  // namespace

std::vector<TAnsatz> TGaerprotokoll::Ansaetze() const {
    std::vector<TAnsatz> ansaetze;
    if (!verbindung_->Offen()) return ansaetze;
    SQLite::Statement s(verbindung_->Db(), std::string("SELECT ") + kAnsatzSpalten +
                                  " FROM ansatz ORDER BY stand = 'abgefüllt', angesetzt_am DESC, "
                                  "id DESC");
    while (s.executeStep()) ansaetze.push_back(AnsatzAus(s));
    return ansaetze;
}

std::optional<TAnsatz> TGaerprotokoll::Ansatz(std::int64_t id) const {
    if (!verbindung_->Offen()) return std::nullopt;
    SQLite::Statement s(verbindung_->Db(),
                        std::string("SELECT ") + kAnsatzSpalten + " FROM ansatz WHERE id = ?");
    s.bind(1, id);
    if (!s.executeStep()) return std::nullopt;
    return AnsatzAus(s);
}

// The entries a query of kEintragSpalten with one bound number finds. A
// logger's batch holds a hundred thousand entries: they are read through
// SQLite's own calls, without a wrapper object for every column.
std::vector<TEintrag> TGaerprotokoll::EintraegeAbfragen(const char* rest, std::int64_t wert,
                                                        std::size_t erwartet) const {
    std::vector<TEintrag> eintraege;
    if (!verbindung_->Offen()) return eintraege;
    sqlite3* const db = verbindung_->Db().getHandle();
    const std::string sql = std::string("SELECT ") + kEintragSpalten + " FROM eintrag " + rest;
    sqlite3_stmt* roh = nullptr;
    if (const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &roh, nullptr); rc != SQLITE_OK)
        throw SQLite::Exception(db, rc);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> s(roh, &sqlite3_finalize);
    sqlite3_bind_int64(roh, 1, wert);
    eintraege.reserve(erwartet);
    int rc = SQLITE_ROW;
    const TEintragSpalten spalten(roh);
    while ((rc = sqlite3_step(roh)) == SQLITE_ROW) eintraege.push_back(EintragAus(roh, spalten));
    if (rc != SQLITE_DONE) throw SQLite::Exception(db, rc);
    return eintraege;
}

std::vector<TEintrag> TGaerprotokoll::Eintraege(std::int64_t ansatzId) const {
    if (!verbindung_->Offen()) return {};
    // Counted on the index first: growing the vector would move every entry
    // several times.
    return EintraegeAbfragen("WHERE ansatz_id = ? ORDER BY zeitpunkt, id", ansatzId,
                             std::size_t(AnzahlEintraege(ansatzId)));
}

std::optional<TEintrag> TGaerprotokoll::Eintrag(std::int64_t id) const {
    std::vector<TEintrag> gefunden = EintraegeAbfragen("WHERE id = ?", id, 1);
    if (gefunden.empty()) return std::nullopt;
    return std::move(gefunden.front());
}

int TGaerprotokoll::AnzahlEintraege(std::int64_t ansatzId) const {
    if (!verbindung_->Offen()) return 0;
    SQLite::Statement s(verbindung_->Db(), "SELECT count(*) FROM eintrag WHERE ansatz_id = ?");
    s.bind(1, ansatzId);
    s.executeStep();
    return s.getColumn(0).getInt();
}

// After an update that matched no row: tells whether the row is gone or
// holds another change than the one it was read with.
void TGaerprotokoll::NichtGeschrieben(const char* tabelle, std::int64_t id) {
    SQLite::Statement pruef(verbindung_->Db(), std::string("SELECT 1 FROM ") + tabelle + " WHERE id = ?");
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
    verbindung_->Schreibbar();
    Pruefe(ansatz);
    std::optional<TAnsatz> geschrieben;  // as read back before the commit
    return verbindung_->Transaktion(
        [&] {
            SQLite::Statement s(
                verbindung_->Db(),
                "INSERT INTO ansatz (name, angesetzt_am, obst, menge_l, mostgewicht_oe, "
                "saeure_gl, hefe_name, hefe_alk_min, hefe_alk_max, notiz, stand) "
                "VALUES (:name, :angesetzt_am, :obst, :menge_l, :mostgewicht_oe, :saeure_gl, "
                ":hefe_name, :hefe_alk_min, :hefe_alk_max, :notiz, :stand)");
            BindeAnsatz(s, ansatz);
            s.exec();
            geschrieben = Ansatz(verbindung_->Db().getLastInsertRowid());
            return geschrieben->Id;
        },
        [&]() -> std::optional<std::int64_t> {
            if (Ansatz(geschrieben->Id) == geschrieben) return geschrieben->Id;
            return std::nullopt;
        });
}

std::int64_t TGaerprotokoll::AnsatzAendern(const TAnsatz& ansatz) {
    verbindung_->Schreibbar();
    Pruefe(ansatz);
    std::optional<TAnsatz> geschrieben;
    return verbindung_->Transaktion(
        [&] {
            SQLite::Statement s(
                verbindung_->Db(),
                "UPDATE ansatz SET name = :name, angesetzt_am = :angesetzt_am, obst = :obst, "
                "menge_l = :menge_l, mostgewicht_oe = :mostgewicht_oe, saeure_gl = :saeure_gl, "
                "hefe_name = :hefe_name, hefe_alk_min = :hefe_alk_min, "
                "hefe_alk_max = :hefe_alk_max, notiz = :notiz, stand = :stand, "
                "aenderung = aenderung + 1 WHERE id = :id AND aenderung = :aenderung");
            BindeAnsatz(s, ansatz);
            s.bind(":id", ansatz.Id);
            s.bind(":aenderung", ansatz.Aenderung);
            if (s.exec() == 0) NichtGeschrieben("ansatz", ansatz.Id);
            geschrieben = Ansatz(ansatz.Id);
            return geschrieben->Aenderung;
        },
        [&]() -> std::optional<std::int64_t> {
            if (Ansatz(ansatz.Id) == geschrieben) return geschrieben->Aenderung;
            return std::nullopt;
        });
}

void TGaerprotokoll::AnsatzLoeschen(std::int64_t id) {
    verbindung_->Transaktion(
        [&] {
            SQLite::Statement s(verbindung_->Db(), "DELETE FROM ansatz WHERE id = ?");
            s.bind(1, id);
            s.exec();
            return true;
        },
        [&]() -> std::optional<bool> {
            if (!Ansatz(id)) return true;
            return std::nullopt;
        });
}

std::int64_t TGaerprotokoll::EintragAnlegen(const TEintrag& eintrag) {
    verbindung_->Schreibbar();
    Pruefe(eintrag);
    std::optional<TEintrag> geschrieben;
    // A key found in the file is the entry saved before, this time or an
    // earlier one whose answer was lost.
    const auto schonDa = [&]() -> std::optional<std::int64_t> {
        if (eintrag.Schluessel.empty()) return std::nullopt;
        SQLite::Statement schon(verbindung_->Db(), "SELECT id FROM eintrag WHERE schluessel = ?");
        schon.bind(1, eintrag.Schluessel);
        if (schon.executeStep()) return schon.getColumn(0).getInt64();
        return std::nullopt;
    };
    return verbindung_->Transaktion(
        [&]() -> std::int64_t {
            if (const auto id = schonDa()) return *id;
            verbindung_->AnsatzVorhanden(eintrag.AnsatzId);
            SQLite::Statement s(verbindung_->Db(), kEintragEinfuegen);
            BindeEintrag(s, eintrag);
            BindeSchluessel(s, eintrag);
            s.exec();
            geschrieben = Eintrag(verbindung_->Db().getLastInsertRowid());
            return geschrieben->Id;
        },
        [&]() -> std::optional<std::int64_t> {
            if (const auto id = schonDa()) return *id;
            if (geschrieben && Eintrag(geschrieben->Id) == geschrieben) return geschrieben->Id;
            return std::nullopt;
        });
}

std::int64_t TGaerprotokoll::EintragAendern(const TEintrag& eintrag) {
    verbindung_->Schreibbar();
    Pruefe(eintrag);
    std::optional<TEintrag> geschrieben;
    return verbindung_->Transaktion(
        [&] {
            verbindung_->AnsatzVorhanden(eintrag.AnsatzId);
            SQLite::Statement s(
                verbindung_->Db(),
                "UPDATE eintrag SET ansatz_id = :ansatz_id, zeitpunkt = :zeitpunkt, "
                "mostgewicht_oe = :mostgewicht_oe, temperatur_c = :temperatur_c, "
                "saeure_gl = :saeure_gl, ph = :ph, so2_frei_mgl = :so2_frei_mgl, "
                "massnahme = :massnahme, menge = :menge, notiz = :notiz, "
                "aenderung = aenderung + 1 WHERE id = :id AND aenderung = :aenderung");
            BindeEintrag(s, eintrag);
            s.bind(":id", eintrag.Id);
            s.bind(":aenderung", eintrag.Aenderung);
            if (s.exec() == 0) NichtGeschrieben("eintrag", eintrag.Id);
            geschrieben = Eintrag(eintrag.Id);
            return geschrieben->Aenderung;
        },
        [&]() -> std::optional<std::int64_t> {
            if (Eintrag(eintrag.Id) == geschrieben) return geschrieben->Aenderung;
            return std::nullopt;
        });
}

void TGaerprotokoll::EintragLoeschen(std::int64_t id) {
    verbindung_->Transaktion(
        [&] {
            SQLite::Statement s(verbindung_->Db(), "DELETE FROM eintrag WHERE id = ?");
            s.bind(1, id);
            s.exec();
            return true;
        },
        [&]() -> std::optional<bool> {
            if (!Eintrag(id)) return true;
            return std::nullopt;
        });
}

namespace {

constexpr const char* kEintragZurueck =
    "INSERT INTO eintrag (id, ansatz_id, zeitpunkt, mostgewicht_oe, temperatur_c, saeure_gl, ph, "
    "so2_frei_mgl, massnahme, menge, notiz, aenderung, schluessel, unplausibel) "
    "VALUES (:id, :ansatz_id, :zeitpunkt, :mostgewicht_oe, :temperatur_c, :saeure_gl, :ph, "
    ":so2_frei_mgl, :massnahme, :menge, :notiz, :aenderung, :schluessel, :unplausibel)";

// A row put back counts as a change: a dialog still holding it from before
// the delete must not write over it unasked.
TEintrag Zurueckgelegt(TEintrag e) {
    ++e.Aenderung;
    return e;
}

}  // namespace

void TGaerprotokoll::EintragEinsetzen(const TEintrag& eintrag) {
    if (Eintrag(eintrag.Id))
        throw TGeaendertFailure("Den Eintrag gibt es im Gärprotokoll " + Genannt() +
                                    " schon wieder; es wurde nichts geändert.",
                                TGeaendertFailure::TArt::Geaendert);
    if (!eintrag.Schluessel.empty()) {
        // A device's reading given to a batch again has its entry already;
        // a second one would count the reading twice.
        SQLite::Statement schon(verbindung_->Db(), "SELECT 1 FROM eintrag WHERE schluessel = ?");
        schon.bind(1, eintrag.Schluessel);
        if (schon.executeStep())
            throw JournalFailure(
                "Die Messung vom " + TZeitpunkt::Lesen(eintrag.Zeitpunkt)->Deutsch() +
                " steht schon wieder im Gärprotokoll " + Genannt() + "; es wurde nichts geändert.");
    }
    SQLite::Statement s(verbindung_->Db(), kEintragZurueck);
    BindeEintrag(s, eintrag);
    BindeSchluessel(s, eintrag);
    s.bind(":id", eintrag.Id);
    s.bind(":aenderung", eintrag.Aenderung + 1);
    s.exec();
}

void TGaerprotokoll::EintragZurueck(const TEintrag& eintrag) {
    verbindung_->Schreibbar();
    Pruefe(eintrag);
    if (eintrag.Id <= 0) throw JournalFailure("Der Eintrag hat keine Nummer des Gärprotokolls.");
    verbindung_->InTransaktion(
        [&] {
            verbindung_->AnsatzVorhanden(eintrag.AnsatzId);
            EintragEinsetzen(eintrag);
        },
        [&] { return Eintrag(eintrag.Id) == Zurueckgelegt(eintrag); });
}

void TGaerprotokoll::AnsatzZurueck(const TAnsatz& ansatz, const std::vector<TEintrag>& eintraege) {
    verbindung_->Schreibbar();
    Pruefe(ansatz);
    for (const TEintrag& e : eintraege) {
        Pruefe(e);
        if (e.AnsatzId != ansatz.Id || e.Id <= 0)
            throw JournalFailure("Ein Eintrag gehört nicht zu dem Ansatz, der zurückkommt.");
    }
    if (ansatz.Id <= 0) throw JournalFailure("Der Ansatz hat keine Nummer des Gärprotokolls.");
    verbindung_->InTransaktion(
        [&] {
            if (Ansatz(ansatz.Id))
                throw TGeaendertFailure("Den Ansatz gibt es im Gärprotokoll " + Genannt() +
                                            " schon wieder; es wurde nichts geändert.",
                                        TGeaendertFailure::TArt::Geaendert);
            SQLite::Statement s(
                verbindung_->Db(),
                "INSERT INTO ansatz (id, name, angesetzt_am, obst, menge_l, mostgewicht_oe, "
                "saeure_gl, hefe_name, hefe_alk_min, hefe_alk_max, notiz, stand, aenderung) "
                "VALUES (:id, :name, :angesetzt_am, :obst, :menge_l, :mostgewicht_oe, "
                ":saeure_gl, :hefe_name, :hefe_alk_min, :hefe_alk_max, :notiz, :stand, "
                ":aenderung)");
            BindeAnsatz(s, ansatz);
            s.bind(":id", ansatz.Id);
            s.bind(":aenderung", ansatz.Aenderung + 1);
            s.exec();
            // The readings the delete set free belong to the batch again,
            // unless another batch has taken them meanwhile.
            SQLite::Statement m(verbindung_->Db(),
                                "UPDATE messung SET ansatz_id = :ansatz WHERE ansatz_id IS NULL "
                                "AND 'geraet:' || geraet_id || ':' || zeit_ms = :schluessel");
            for (const TEintrag& e : eintraege) {
                EintragEinsetzen(e);
                if (e.Schluessel.empty()) continue;
                m.bind(":ansatz", ansatz.Id);
                m.bind(":schluessel", e.Schluessel);
                m.exec();
                m.reset();
            }
        },
        [&] {
            TAnsatz erwartet = ansatz;
            ++erwartet.Aenderung;
            if (Ansatz(ansatz.Id) != erwartet) return false;
            return eintraege.empty() ||
                   Eintrag(eintraege.back().Id) == Zurueckgelegt(eintraege.back());
        });
}

void TGaerprotokoll::EintragAnnehmen(std::int64_t id) {
    verbindung_->Transaktion(
        [&] {
            SQLite::Statement s(verbindung_->Db(),
                                "UPDATE eintrag SET unplausibel = 0, aenderung = aenderung + 1 "
                                "WHERE id = ? AND unplausibel = 1");
            s.bind(1, id);
            if (s.exec() == 0) {
                if (!Eintrag(id)) NichtGeschrieben("eintrag", id);
                return true;
            }
            MessungAngenommen(verbindung_->Db(), Eintrag(id)->Schluessel);
            return true;
        },
        [&]() -> std::optional<bool> {
            const auto eintrag = Eintrag(id);
            if (eintrag && !eintrag->Unplausibel) return true;
            return std::nullopt;
        });
}

int TGaerprotokoll::EintraegeUebernehmen(std::int64_t ansatzId,
                                         const std::vector<TEintrag>& eintraege,
                                         const TFortschritt& fortschritt) {
    verbindung_->Schreibbar();
    for (const TEintrag& e : eintraege) Pruefe(e);
    std::optional<TEintrag> letzter;
    int anzahl = 0;
    return verbindung_->Transaktion(
        [&] {
            verbindung_->AnsatzVorhanden(ansatzId);
            SQLite::Statement s(verbindung_->Db(), kEintragEinfuegen);
            int& neu = anzahl;
            neu = 0;
            const std::vector<std::size_t> neue = NeueIndizes(Eintraege(ansatzId), eintraege);
            // Often enough for a progress bar to move smoothly, seldom enough to cost nothing.
            constexpr std::size_t kSchritt = 2000;
            const auto weiter = [&](std::size_t erledigt) {
                if (fortschritt && !fortschritt(erledigt, neue.size()))
                    throw TAbgebrochen("Der Import wurde abgebrochen; es wurde nichts übernommen.");
            };
            weiter(0);
            for (const std::size_t i : neue) {
                if (neu > 0 && std::size_t(neu) % kSchritt == 0) weiter(std::size_t(neu));
                TEintrag e = eintraege[i];
                e.AnsatzId = ansatzId;
                e.Schluessel.clear();
                BindeEintrag(s, e);
                BindeSchluessel(s, e);
                s.exec();
                s.reset();
                ++neu;
            }
            weiter(neue.size());
            // One transaction: where its last row is, all of them are.
            if (neu > 0) letzter = Eintrag(verbindung_->Db().getLastInsertRowid());
            return neu;
        },
        [&]() -> std::optional<int> {
            if (!letzter) return 0;
            if (Eintrag(letzter->Id) == letzter) return static_cast<int>(anzahl);
            return std::nullopt;
        });
}

bool TGaerprotokoll::DateiErsetzt() const { return verbindung_->DateiErsetzt(); }

bool TGaerprotokoll::VonAussenGeaendert() { return verbindung_->VonAussenGeaendert(); }

void TGaerprotokoll::WartenMelden(TWarteMelder melder) {
    verbindung_->WartenMelden(std::move(melder));
}

fs::path TGaerprotokoll::SicherungsOrdner() const { return datei_.parent_path() / "Sicherungen"; }

std::vector<fs::path> TGaerprotokoll::Sicherungen() const {
    struct TGefunden {
        fs::path pfad;
        fs::file_time_type zeit;
    };
    std::vector<TGefunden> gefunden;
    std::error_code fehler;
    for (const auto& eintrag : fs::directory_iterator(SicherungsOrdner(), fehler)) {
        std::error_code egal;
        if (eintrag.is_regular_file(egal) &&
            SicherungsArt(eintrag.path().filename().native()) != TSicherungsArt::Keine)
            gefunden.push_back({eintrag.path(), eintrag.last_write_time(egal)});
    }
    // By when they were made, not by the name: a clock that was wrong names a
    // copy with a day it was not made on.
    std::sort(gefunden.begin(), gefunden.end(), [](const TGefunden& a, const TGefunden& b) {
        return a.zeit != b.zeit ? a.zeit > b.zeit : a.pfad.filename() > b.pfad.filename();
    });
    std::vector<fs::path> sicherungen;
    for (TGefunden& g : gefunden) sicherungen.push_back(std::move(g.pfad));
    return sicherungen;
}

void TGaerprotokoll::SichernNach(const fs::path& ziel, TZeit zeit) {
    OrdnerAnlegen(ziel.parent_path());
    if (const std::optional<fs::path> aussen = VerweisNachAussen(ziel))
        throw JournalFailure("„" + ziel.string() + "“ ist ein Verweis auf „" + aussen->string() +
                             "“ außerhalb des Ordners der Sicherungen; dorthin wird nichts "
                             "geschrieben");
    // Written under a temporary name, so that a backup cut short is never
    // taken for one; left over, it is removed at a later opening.
    const fs::path vorlaeufig = Vorlaeufig(ziel);
    fs::remove(vorlaeufig);
    try {
        LeerAnlegen(vorlaeufig);
        {
            SQLite::Database kopie(vorlaeufig.string(),
                                   SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            {
                SQLite::Backup sicherung(kopie, verbindung_->Db());
                if (sicherung.executeStep() != SQLITE_DONE)
                    throw SQLite::Exception("database is locked", SQLITE_BUSY);
            }
            // A single file that reads anywhere, also from a read-only place.
            kopie.exec("PRAGMA journal_mode = DELETE");
        }
        // Kept by when it was made, as the clock says.
        fs::last_write_time(vorlaeufig, Dateizeit(zeit));
    } catch (...) {
        std::error_code egal;
        fs::remove(vorlaeufig, egal);
        throw;
    }
    // The other copy was quicker: its backup of the same day stands.
    std::error_code egal;
    if (fs::exists(fs::symlink_status(ziel, egal))) {
        fs::remove(vorlaeufig, egal);
        return;
    }
    fs::rename(vorlaeufig, ziel);
}

void TGaerprotokoll::Aufraeumen(const fs::path& neu) {
    // While the clock is behind the copies, their age says nothing.
    if (uhrZurueck_) return;
    std::map<TSicherungsArt, int> behalten{
        {TSicherungsArt::Taeglich, kSicherungenBehalten},
        {TSicherungsArt::VorWiederherstellung, kVorWiederherstellungBehalten},
        {TSicherungsArt::VorWal, kVorWalBehalten}};
    // The copy just made is never the one deleted.
    const TSicherungsArt neueArt = SicherungsArt(neu.filename().native());
    if (behalten.contains(neueArt)) --behalten[neueArt];
    std::error_code fehler;
    for (const fs::path& sicherung : Sicherungen()) {
        if (sicherung == neu) continue;
        const auto rest = behalten.find(SicherungsArt(sicherung.filename().native()));
        if (rest == behalten.end()) continue;
        if (rest->second > 0)
            --rest->second;
        else
            fs::remove(sicherung, fehler);
    }
}

void TGaerprotokoll::UhrPruefen(TZeit jetzt) {
    uhrZurueck_ = false;
    std::error_code fehler;
    std::optional<fs::file_time_type> neueste;
    for (const fs::path& sicherung : Sicherungen()) {
        const fs::file_time_type zeit = fs::last_write_time(sicherung, fehler);
        if (!fehler && (!neueste || zeit > *neueste)) neueste = zeit;
    }
    // Some leeway for file systems and clocks that are set right by a little.
    if (!neueste || *neueste <= Dateizeit(jetzt + std::chrono::minutes(10))) return;
    uhrZurueck_ = true;
    const std::string text =
        "Die Uhr des Rechners geht hinter der neuesten Sicherung vom " +
        Angezeigt(std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            fs::file_time_type::clock::to_sys(*neueste))) +
        " zurück (sie zeigt " + Angezeigt(jetzt) +
        "). Bitte Datum und Uhrzeit des Rechners prüfen; bis dahin werden keine Sicherungen "
        "gelöscht.";
    if (hinweis_.find("Die Uhr des Rechners") == std::string::npos)
        hinweis_ += (hinweis_.empty() ? "" : " ") + text;
}

void TGaerprotokoll::TagesSicherung(const std::string& heute) {
    const fs::path ziel = SicherungsOrdner() / ("gaerprotokoll-" + heute + ".sqlite");
    std::error_code fehler;
    // A link is looked at, not followed: one leading out is refused below.
    if (fs::exists(ziel, fehler) && !VerweisNachAussen(ziel)) return;
    try {
        SichernNach(ziel, jetzt_);
        Aufraeumen(ziel);
    } catch (const std::exception& e) {
        // The journal itself is fine; only the day's copy is missing.
        hinweis_ += std::string(hinweis_.empty() ? "" : " ") + "Die tägliche Sicherung " +
                    ("„" + ziel.string() + "“") + " konnte nicht angelegt werden (" + e.what() +
                    "). Bitte Platz auf dem Datenträger schaffen oder die Rechte des Ordners "
                    "prüfen.";
    }
}

bool TGaerprotokoll::WalIstUnsere(const fs::path& wal) const {
    if (!ShmPasstZuWal(Daneben(datei_, "-shm"), wal)) return false;
    // The journal's own check of the state the -wal makes, read without
    // taking the -wal into the file: a reader never writes it back.
    try {
        auto pruef = Lesend(datei_, wartezeitMs_);
        const int version = pruef->execAndGet("PRAGMA user_version").getInt();
        return pruef->execAndGet("PRAGMA application_id").getInt() == kApplicationId &&
               version >= 1 && version <= kSchemaVersion && HatUnsereTabellen(*pruef, version) &&
               pruef->execAndGet("PRAGMA quick_check").getString() == "ok";
    } catch (const std::exception&) {
        return false;
    }
}

bool TGaerprotokoll::WalSichern() {
    const fs::path wal = Daneben(datei_, "-wal");
    std::error_code fehler;
    // A -wal shorter than its header holds nothing SQLite would take in.
    if (!fs::is_regular_file(fs::symlink_status(wal, fehler)) || fs::file_size(wal, fehler) < 32 ||
        fehler)
        return true;
    // Written by a copy that has the journal open: its own changes.
    if (InGebrauch(datei_)) return true;
    // Left by a copy of ours that was killed, and sound with it: taken in as
    // SQLite does, with no copy, or each restart would copy the whole file.
    if (WalIstUnsere(wal)) return true;
    // Left by a program that ended, perhaps of another journal: SQLite would
    // take it in on opening. The file's own bytes are copied first, so that
    // its state is never gone.
    const fs::path ziel =
        SicherungsOrdner() / ("gaerprotokoll-vor-wal-" + Stempel(jetzt_) + ".sqlite");
    const fs::path vorlaeufig = Vorlaeufig(ziel);
    try {
        OrdnerAnlegen(ziel.parent_path());
        if (const std::optional<fs::path> aussen = VerweisNachAussen(ziel))
            throw JournalFailure("„" + ziel.string() + "“ ist ein Verweis auf „" +
                                 aussen->string() + "“ außerhalb des Ordners der Sicherungen");
        fs::remove(vorlaeufig);
        DateiKopieren(datei_, vorlaeufig);
        fs::last_write_time(vorlaeufig, Dateizeit(jetzt_));
        if (fs::exists(fs::symlink_status(ziel)))
            fs::remove(vorlaeufig);  // made this very second from the same file
        else
            fs::rename(vorlaeufig, ziel);
    } catch (const std::exception& e) {
        fs::remove(vorlaeufig, fehler);
        hinweis_ = "Neben dem Gärprotokoll " + Genannt() + " liegt „" + wal.string() +
                   "“ mit Änderungen, die noch nicht in der Datei stehen. Der Stand davor "
                   "lässt sich nicht sichern (" +
                   e.what() +
                   "), darum wird das Gärprotokoll nicht geöffnet. Bitte Platz schaffen oder die "
                   "Rechte des Ordners prüfen" +
                   Erreichbar();
        return false;
    }
    // Never more than the newest few, however often it crashed; not by
    // age while the clock is behind them.
    try {
        UhrPruefen(jetzt_);
        Aufraeumen(ziel);
    } catch (const std::exception&) {
    }
    return true;
}

// Checks that `sicherung` is a complete, sound journal of ours, before the
// journal is touched, and opens it to be read.
std::unique_ptr<SQLite::Database> TGaerprotokoll::SicherungOeffnen(
    const fs::path& sicherung) const {
    const auto keine = [&](const std::string& grund) {
        return JournalFailure("Die Datei „" + sicherung.string() +
                              "“ ist keine lesbare Sicherung eines Gärprotokolls: " + grund +
                              ". Es wurde nichts geändert.");
    };
    // Everything is checked before the journal is touched; a pipe is never opened.
    if (const std::string art = KeineDateiArt(sicherung); !art.empty())
        throw keine("sie ist " + art + ", keine gewöhnliche Datei");
    const TKopf kopf = KopfLesen(sicherung);
    if (kopf.art == TKopf::Fehlt) throw keine("es gibt sie nicht");
    if (kopf.art != TKopf::Unsere) throw keine("sie ist kein Gärprotokoll von Zarnikel");
    if (kopf.version > kSchemaVersion)
        throw keine("sie stammt aus einer neueren Version von Zarnikel");
    if (kopf.version < 1) throw keine("sie ist unvollständig");
    std::unique_ptr<SQLite::Database> quelle;
    try {
        // A backup is a single file: read as it lies, with nothing created beside it.
        quelle = HatBegleiter(sicherung)
                     ? std::make_unique<SQLite::Database>(sicherung.string(), SQLite::OPEN_READONLY,
                                                          wartezeitMs_)
                     : std::make_unique<SQLite::Database>(Uri(sicherung) + "?immutable=1",
                                                          SQLite::OPEN_READONLY | SQLite::OPEN_URI);
        const int version = quelle->execAndGet("PRAGMA user_version").getInt();
        const bool unsere =
            quelle->execAndGet("PRAGMA application_id").getInt() == kApplicationId &&
            version >= 1 && version <= kSchemaVersion && HatUnsereTabellen(*quelle, version);
        if (!unsere) throw keine("ihr fehlen Tabellen oder Spalten eines Gärprotokolls");
        if (quelle->execAndGet("PRAGMA quick_check").getString() != "ok")
            throw keine("sie ist beschädigt");
    } catch (const JournalFailure&) {
        throw;
    } catch (const std::exception& e) {
        throw keine(std::string("sie lässt sich nicht lesen (") + e.what() + ")");
    }
    return quelle;
}

// After a restore whose commit failed, which may still have reached the
// disk: the journal is opened again and compared with the backup and with
// the copy of its state before. Throws unless the backup is back.
void TGaerprotokoll::Zurueckgeholt(const SQLite::Exception& e, const fs::path& davor,
                                   const fs::path& sicherung) {
    const std::string anfang =
        "Das Gärprotokoll " + Genannt() + " kann nicht geschrieben werden: " + SchreibGrund(e);
    bool zurueckgeholt = false;
    try {
        verbindung_->Neuverbinden();
        const std::string jetzt = Inhalt(verbindung_->Db());
        if (jetzt == Inhalt(davor)) {
            verbindung_->Festschreiben();
            throw JournalFailure(anfang + " Nachgesehen: Es wurde nichts geändert.");
        }
        // The backup came with its raised counters, in the same commit.
        if (jetzt == Inhalt(sicherung)) {
            verbindung_->Einrichten();
            zurueckgeholt = true;
        }
    } catch (const JournalFailure&) {
        throw;
    } catch (const std::exception&) {
    }
    if (!zurueckgeholt)
        throw JournalFailure(anfang +
                             " Ob die Sicherung zurückgeholt ist, lässt sich nicht sagen: bitte "
                             "Zarnikel schließen, neu starten und nachsehen.");
}

void TGaerprotokoll::SicherungWiederherstellen(const fs::path& sicherung,
                                               const std::string& jetzt) {
    verbindung_->Schreibbar();
    std::unique_ptr<SQLite::Database> quelle = SicherungOeffnen(sicherung);
    const TVerbindung::TSchreibt schreibt(*verbindung_);
    const TZeit zeit = AusStempel(jetzt);
    UhrPruefen(zeit);
    const fs::path davor = SicherungsOrdner() / ("gaerprotokoll-" + jetzt + ".sqlite");
    try {
        SichernNach(davor, zeit);
    } catch (const std::exception& e) {
        throw JournalFailure("Der jetzige Stand von " + Genannt() +
                             " lässt sich nicht sichern, darum wurde nichts wiederhergestellt (" +
                             e.what() + ").");
    }
    // The ids given out so far: a backup knows only those of its day, and a
    // later id given again could let another copy's dialog write into the
    // wrong row.
    std::map<std::string, std::int64_t> vergeben;
    try {
        {
            SQLite::Statement s(verbindung_->Db(), "SELECT name, seq FROM sqlite_sequence");
            while (s.executeStep())
                vergeben[s.getColumn(0).getString()] = s.getColumn(1).getInt64();
        }
        // The backup with the counters raised, put together in memory, so
        // that the journal takes rows and counters in its one write
        // transaction: the other copies see the old or the restored state,
        // never a mixture, and a crash cannot leave the backup's rows with
        // its lower counters.
        SQLite::Database wieder(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        wieder.exec("PRAGMA page_size = " +
                    std::to_string(quelle->execAndGet("PRAGMA page_size").getInt()));
        // Each copy is finished before its source is closed: a connection
        // with a backup still attached cannot close.
        Kopieren(*quelle, wieder);
        quelle.reset();
        // An older backup gets the current schema first: its counters may
        // only come with it.
        wieder.exec("PRAGMA foreign_keys = ON");
        SchemaAufStand(wieder, "„" + sicherung.string() + "“");
        ZaehlerHochsetzen(wieder, vergeben);
        Kopieren(wieder, verbindung_->Db());
        verbindung_->Einrichten();
    } catch (const SQLite::Exception& e) {
        quelle.reset();
        Zurueckgeholt(e, davor, sicherung);
    } catch (const std::exception& e) {
        verbindung_->Fehler(e);
    }
    Aufraeumen(davor);
}

}  // namespace zarnikel
