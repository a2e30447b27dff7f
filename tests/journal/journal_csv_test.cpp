// CSV out and in: what a spreadsheet in a German locale opens, and what the
// journal takes from spreadsheets and loggers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "calc/messen.h"
#include "journal/csv.h"
#include "journal_testing.h"

namespace zarnikel::testing {
namespace {

TAnsatz Kirsche() {
    TAnsatz a;
    a.Name = "Kirschwein";
    a.AngesetztAm = "2024-05-01";
    a.Mostgewicht = 90;
    return a;
}

TEintrag Lesung(std::string zeit, std::optional<double> oe, std::optional<double> grad = {},
                std::string notiz = {}) {
    TEintrag e;
    e.Zeitpunkt = std::move(zeit);
    e.Mostgewicht = oe;
    e.Temperatur = grad;
    e.Notiz = std::move(notiz);
    return e;
}

// Entries as the journal would compare them: without their ids.
std::vector<TEintrag> OhneIds(std::vector<TEintrag> eintraege) {
    for (TEintrag& e : eintraege) e.Id = e.AnsatzId = 0;
    return eintraege;
}

// Every kind of value, and notes that test the quoting.
std::vector<TEintrag> AllesDabei() {
    std::vector<TEintrag> e;
    e.push_back(Lesung("2024-05-01 18:00", 90, 21.5, "Hefe; Reinzucht \"Portwein\""));
    e.push_back(Lesung("2024-05-03 07:45", 61.3, 19, "Zeile eins\r\nZeile zwei\nund drei"));
    TEintrag mass = Lesung("2024-05-05 12:00", {});
    mass.Saeure = 7.25;
    mass.Ph = 3.41;
    mass.So2Frei = 12.5;
    mass.Massnahme = TMassnahme::Zucker;
    mass.Menge = 1250.75;
    mass.Notiz = "Süße für Großvater, Öchsle übers Maß";
    e.push_back(mass);
    TEintrag abstich = Lesung("2024-06-01 09:05", -3.1000000000000001);
    abstich.Massnahme = TMassnahme::Abstich;
    e.push_back(abstich);
    e.push_back(Lesung("2024-06-02 10:00", 1.0 / 3.0, 0.1 + 0.2));  // 17 digits to keep
    e.push_back(Lesung("2024-06-03 10:00", {}, {}, "nur eine Notiz"));
    // A note a spreadsheet would run as a formula, one that starts with an
    // apostrophe, and the same reading twice in one minute.
    e.push_back(Lesung("2024-06-04 10:00", {}, {}, "=HYPERLINK(\"http://x\")"));
    e.push_back(Lesung("2024-06-05 10:00", {}, {}, "'=2"));
    e.push_back(Lesung("2024-06-06 10:00", 5));
    e.push_back(Lesung("2024-06-06 10:00", 5));
    return e;
}

TEST(CsvAusgabe, WhatAGermanSpreadsheetOpens) {
    TEintrag e = Lesung("2024-05-03 07:45", 61.5, 19.25, "süß; \"trocken\"");
    const std::string csv = CsvAusgabe(Kirsche(), {e});
    EXPECT_EQ(csv,
              "\xEF\xBB\xBF"
              "Zeitpunkt;Tag;Mostgewicht °Oe;Alkohol Vol%;vergoren %;Temperatur °C;Säure g/l;pH;"
              "SO2 frei mg/l;Maßnahme;Menge;Einheit;Notiz\r\n"
              "2024-05-03 07:45;2;61,5;3,61;31,67;19,25;;;;;;;\"süß; \"\"trocken\"\"\"\r\n");
}

TEST(CsvAusgabe, MeasuresWithTheirAmountAndUnit) {
    TEintrag e = Lesung("2024-05-05 12:00", {});
    e.Massnahme = TMassnahme::Wasser;
    e.Menge = 2.5;
    const std::string csv = CsvAusgabe(Kirsche(), {e});
    EXPECT_NE(csv.find("\r\n2024-05-05 12:00;4;;;;;;;;Wasser;2,5;l;\r\n"), std::string::npos) << csv;
}

class CsvRundreise : public JournalFolder {};

TEST_F(CsvRundreise, ExportAndImportKeepEveryValue) {
    auto j = Oeffne();
    const auto quelle = j->AnsatzAnlegen(Kirsche());
    for (TEintrag e : AllesDabei()) {
        e.AnsatzId = quelle;
        j->EintragAnlegen(e);
    }
    const std::string csv = CsvAusgabe(*j->Ansatz(quelle), j->Eintraege(quelle));

    const TCsvLesung lesung = CsvLesen(csv);
    ASSERT_FALSE(lesung.FehlerZeile) << lesung.Fehler;
    EXPECT_EQ(lesung.Kodierung, "UTF-8");
    EXPECT_EQ(lesung.Trenner, ';');
    EXPECT_EQ(lesung.Dezimal, ',');
    EXPECT_EQ(lesung.Eintraege, OhneIds(AllesDabei()));

    // No text cell starts with a formula character in the file.
    EXPECT_NE(csv.find(";\"'=HYPERLINK"), std::string::npos);
    EXPECT_NE(csv.find(";''=2"), std::string::npos);

    const auto ziel = j->AnsatzAnlegen(Kirsche());
    EXPECT_EQ(j->EintraegeUebernehmen(ziel, lesung.Eintraege), 10);
    EXPECT_EQ(OhneIds(j->Eintraege(ziel)), OhneIds(j->Eintraege(quelle)));
    // The same file again adds nothing.
    EXPECT_EQ(j->EintraegeUebernehmen(ziel, CsvLesen(csv).Eintraege), 0);
    EXPECT_EQ(j->AnzahlEintraege(ziel), 10);
}

TEST_F(CsvRundreise, AllOrNothing) {
    auto j = Oeffne();
    const auto id = j->AnsatzAnlegen(Kirsche());
    j->EintragAnlegen([&] {
        TEintrag e = Lesung("2024-05-02 08:00", 80);
        e.AnsatzId = id;
        return e;
    }());
    std::vector<TEintrag> neu{Lesung("2024-05-03 08:00", 70), Lesung("kein Datum", 60)};
    EXPECT_THROW(j->EintraegeUebernehmen(id, neu), JournalFailure);
    EXPECT_EQ(j->AnzahlEintraege(id), 1);
    // A batch deleted by another copy: nothing lands anywhere.
    j->AnsatzLoeschen(id);
    EXPECT_THROW(j->EintraegeUebernehmen(id, {Lesung("2024-05-03 08:00", 70)}), JournalFailure);
    EXPECT_EQ(RawDb(Datei()).Zahl("SELECT count(*) FROM eintrag"), 0);
}

struct QuellDatei {
    const char* name;
    std::string bytes;
    std::vector<TEintrag> eintraege;  // expected when the file is good
    int fehlerZeile = 0;             // else the line named
    std::string fehler;
    std::vector<std::string> spalten = {};  // checked when given
};

class CsvLesenAus : public ::testing::TestWithParam<QuellDatei> {
protected:
    void SetUp() override {
        // Offsets in the files are turned into the clock of this zone.
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
};

TEST_P(CsvLesenAus, ReadingsOrTheFirstBadLine) {
    const QuellDatei& d = GetParam();
    const TCsvLesung lesung = CsvLesen(d.bytes);
    if (d.fehlerZeile == 0) {
        ASSERT_FALSE(lesung.FehlerZeile) << lesung.Fehler;
        EXPECT_EQ(lesung.Eintraege, d.eintraege);
    } else {
        EXPECT_EQ(lesung.FehlerZeile, d.fehlerZeile);
        EXPECT_EQ(lesung.Fehler, d.fehler);
        EXPECT_TRUE(lesung.Eintraege.empty());
    }
    if (!d.spalten.empty()) EXPECT_EQ(lesung.Spalten, d.spalten);
}

double AusDichte(double sg) { return MostgewichtAus(Skala::Dichte, sg).Oechsle; }
double AusBrix(double brix) { return MostgewichtAus(Skala::Brix, brix).Oechsle; }

INSTANTIATE_TEST_SUITE_P(
    Quellen, CsvLesenAus,
    ::testing::Values(
        QuellDatei{"GermanSpreadsheetInWindows1252",
                   "Datum;Uhrzeit;\xD6" "chsle;Temperatur;Bemerkung\r\n"
                   "01.05.2024;14:30;85,5;18,5;Hefe zugegeben, s\xFC\xDF\r\n"
                   "3.5.2024;8:05;62;;\r\n",
                   {Lesung("2024-05-01 14:30", 85.5, 18.5, "Hefe zugegeben, süß"),
                    Lesung("2024-05-03 08:05", 62)},
                   0, "",
                   {"„Datum“ → Datum", "„Uhrzeit“ → Uhrzeit", "„Öchsle“ → Mostgewicht °Oe",
                    "„Temperatur“ → Temperatur °C", "„Bemerkung“ → Notiz"}},
        QuellDatei{"LoggerWithSgAndADecimalPoint",
                   "Timestamp,SG,Temp,Battery\n"
                   "2024-05-01T12:30:00Z,1.050,19.5,4.1\n"
                   "2024-05-01 15:45:59,1.0485,19.25,4.1\n",
                   {Lesung("2024-05-01 14:30", AusDichte(1.050), 19.5),
                    Lesung("2024-05-01 15:45", AusDichte(1.0485), 19.25)},
                   0, "",
                   {"„Timestamp“ → Zeitpunkt", "„SG“ → Mostgewicht °Oe (aus der Dichte)",
                    "„Temp“ → Temperatur °C", "„Battery“ → nicht verwendet"}},
        QuellDatei{"ColumnsReorderedAnyCaseWithBrixAndABom",
                   "\xEF\xBB\xBFNOTES;brix;TIME\n"
                   "\"erste Messung\";21,5;2024-05-01 09:00\n"
                   ";\"20\";2024-05-02 09:00+02:00\n",
                   {Lesung("2024-05-01 09:00", AusBrix(21.5), {}, "erste Messung"),
                    Lesung("2024-05-02 09:00", AusBrix(20))}},
        QuellDatei{"PlatoAndGravityTogetherTheGravityWins",
                   "date;Plato;Specific Gravity\n2024-05-01;12;1.048\n",
                   {Lesung("2024-05-01 00:00", AusDichte(1.048))}},
        QuellDatei{"ABadLineInTheMiddle",
                   "Timestamp,SG\n2024-05-01 10:00,1.050\n2024-05-02 10:00,abc\n"
                   "2024-05-03 10:00,1.040\n",
                   {}, 3, "Spalte „SG“: „abc“ ist keine Zahl (mit Dezimalpunkt)."},
        QuellDatei{"LineNumbersCountLinesInsideQuotes",
                   "Zeitpunkt;Mostgewicht;Notiz\n2024-05-01 10:00;80;\"zwei\nZeilen\"\n"
                   "2024-05-02 10:00;500;\n",
                   {}, 4,
                   "Spalte „Mostgewicht“: Oechsle 500 °Oe liegt außerhalb von -50 bis 400 °Oe."},
        QuellDatei{"DecimalCommaInACommaSeparatedFile",
                   "Date,Oechsle\n2024-05-01,85,5\n", {}, 2,
                   "Die Zeile hat 3 Felder, die Kopfzeile 2."},
        QuellDatei{"ImpossibleDate", "Datum;Oechsle\n31.02.2024;80\n", {}, 2,
                   "Spalte „Datum“: „31.02.2024“ ist kein Zeitpunkt."},
        QuellDatei{"RowWithNothingToKeep", "Datum;Oechsle;Notiz\n01.05.2024;;\n", {}, 2,
                   "Ein Eintrag braucht mindestens einen Messwert, eine Maßnahme oder eine Notiz."},
        QuellDatei{"UnknownMeasure", "Zeitpunkt;Maßnahme\n2024-05-01 10:00;Honig\n", {}, 2,
                   "Spalte „Maßnahme“: „Honig“ ist keine Maßnahme."},
        QuellDatei{"NoTimeColumn", "Oechsle;Temperatur\n80;20\n", {}, 1,
                   "Keine Spalte für den Zeitpunkt gefunden (Zeitpunkt, Datum, Zeit, Date oder Time)."},
        QuellDatei{"QuoteLeftOpen", "Zeitpunkt;Notiz\n2024-05-01 10:00;\"offen\n", {}, 2,
                   "Ein Anführungszeichen wird nicht geschlossen."},
        QuellDatei{"TotalSo2AndFahrenheitAreLeftOut",
                   "Datum;SO2 gesamt mg/l;SO2 frei mg/l;Temp (°F)\n2024-05-01 10:00;80;25;68\n",
                   {[] {
                       TEintrag e = Lesung("2024-05-01 10:00", {});
                       e.So2Frei = 25;
                       return e;
                   }()},
                   0, "",
                   {"„Datum“ → Zeitpunkt", "„SO2 gesamt mg/l“ → nicht verwendet",
                    "„SO2 frei mg/l“ → SO2 frei mg/l", "„Temp (°F)“ → nicht verwendet"}},
        QuellDatei{"OffsetBeyondAnyZone", "Time,SG\n2024-05-01T10:00+99:99,1.050\n", {}, 2,
                   "Spalte „Time“: „2024-05-01T10:00+99:99“ ist kein Zeitpunkt."},
        QuellDatei{"AThousandOrOneAndAHalf", "Zeitpunkt;Maßnahme;Menge\n2024-05-01 10:00;Zucker;1.500\n", {},
                   2,
                   "Spalte „Menge“: „1.500“ ist mehrdeutig: Tausenderpunkt oder Dezimalpunkt? Bitte in der "
                   "Tabelle ohne Tausenderpunkt speichern."},
        QuellDatei{"ADensityHasItsThreeDecimals", "Zeitpunkt;SG\n2024-05-01 10:00;1.050\n",
                   {Lesung("2024-05-01 10:00", AusDichte(1.050))}},
        QuellDatei{"Utf8WithAStrayByteIsNeither",
                   "Zeitpunkt;Notiz\n2024-05-01 10:00;G\xC3\xA4rung\n2024-05-02 10:00;\x80\n", {}, 3,
                   "Die Datei ist weder ganz UTF-8 noch Windows-1252: ein Zeichen dieser Zeile ist kein UTF-8."},
        QuellDatei{"EmptyFile", "", {}, 1, "Die Datei ist leer."},
        QuellDatei{"OnlyABom", "\xEF\xBB\xBF\r\n", {}, 1, "Die Datei ist leer."},
        QuellDatei{"HeaderAloneHasNoRows", "Zeitpunkt;Oechsle\r\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarnikel::testing
