// The receiver's settings file: read as written by hand or by the program,
// written safely, a token made on the first start, and the receiver itself
// refusing to start on a file it cannot read.
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "empfang/einstellungen.h"

using namespace zarnikel::empfang;

namespace {

// Upper limit in milliseconds for a connection, for the next piece of an answer, for a receiver
// that should exit and for one that should announce its port. The waits end early when the event
// comes, so a passing run rarely spends it.
constexpr int kWarteMs = 5000;

// A file that cannot be opened gives the marker "(fehlt)", not an empty array, so a comparison
// that fails tells a missing file from an empty one.
QByteArray Lesen(const QString& datei) {
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(fehlt)");
}

// Makes the parent folders first, so tests can name a nested path in an empty temporary folder.
// QVERIFY leaves a function with a plain return, which is why this helper must stay void. The
// QFile closes on return, so the bytes are on disk before a reader opens the file.
void Schreiben(const QString& datei, const QByteArray& inhalt) {
    QDir().mkpath(QFileInfo(datei).absolutePath());
    QFile f(datei);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(inhalt);
}

// Permission bits of the path itself: lstat does not follow a link. The mask drops the file type,
// so a regular file with mode 0100600 gives 0600. A path that cannot be examined gives -1, which
// equals no mode.
int Rechte(const QString& pfad) {
    struct stat st {};
    return ::lstat(QFile::encodeName(pfad).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Turns an expected refusal into text that QCOMPARE can show in full. An exception of another type
// passes through and fails the test.
QString Fehler(const std::function<void()>& tun) {
    try {
        tun();
    } catch (const TEinstellungsFehler& e) {
        return QString::fromUtf8(e.what());
    }
    // A null string stands for "nothing was thrown", so callers compare with QString() to demand
    // success.
    return {};
}

// The values handed to EinstellungenSchreiben. Fields not named here, Vorhanden among them, keep
// their defaults.
TEmpfangsdatei Werte(const std::string& token, quint16 port = kStandardPort,
                     const QStringList& adressen = {}, bool ohne = false) {
    TEmpfangsdatei w;
    w.Token = token;
    w.Port = port;
    w.Adressen = adressen;
    w.OhneToken = ohne;
    return w;
}

// A reading as a device sends it over HTTP; the status of the answer, 0 for none.
int Senden(quint16 port, const QByteArray& token) {
    // A null token leaves the key out altogether, while an empty but non-null one would send
    // "token":"". The token goes in without JSON escaping, which suits "falsch" and the generated
    // tokens of letters and digits; one with a quote or backslash would need escaping first. With
    // "falsch" the text begins {"name":"Spindel 3","ID":3,"token":"falsch","angle":50.5.
    const QByteArray json = R"({"name":"Spindel 3","ID":3,)" +
                            (token.isNull() ? QByteArray() : R"("token":")" + token + R"(",)") +
                            R"("angle":50.5,"temperature":18.25,"battery":3.9,"gravity":1.04})";
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(kWarteMs)) return 0;
    // Content-Length counts bytes, and json is a byte array, so its size is the right number even
    // if a name with umlauts were used.
    s.write("POST /api/v1/json HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            "Content-Length: " +
            QByteArray::number(json.size()) + "\r\n\r\n" + json);
    // The answer may come in several pieces. Reading goes on until the receiver closes the
    // connection or nothing more arrives within kWarteMs; the length the answer itself announces
    // is not looked at.
    QByteArray antwort;
    while (s.waitForReadyRead(kWarteMs)) antwort += s.readAll();
    // "HTTP/1.1 " is nine characters long, so the three digits of the status start at offset 9:
    // "HTTP/1.1 401 ..." gives 401. Anything else, also an empty answer, gives 0.
    return antwort.startsWith("HTTP/1.1 ") ? antwort.mid(9, 3).toInt() : 0;
}

}  // namespace

// Qt Test runs the private slots in order; one ending in _data fills the rows for the slot of the
// same name without that ending. Most tests call the reading and writing functions directly, the
// last three start the receiver as a process of its own. Files live in temporary folders made per
// test or per row, so no row depends on what another left behind.
class EinstellungenTest : public QObject {
    Q_OBJECT

private slots:
    // The program's settings dialog checks and writes the addresses without
    // Qt Network; the receiver reads them with QHostAddress. Both must agree.
    void addresses_written_by_the_program_are_what_the_receiver_reads_data() {
        QTest::addColumn<QString>("getippt");
        // The addresses joined with ", " after checking. Rows that expect a refusal leave it
        // empty, and it is not compared there.
        QTest::addColumn<QString>("geschrieben");
        QTest::addColumn<QString>("falsch");  // the part refused, if any
        struct Fall {
            const char* name;
            const char* getippt;
            const char* geschrieben;
            const char* falsch;
        };
        const Fall faelle[] = {
            {"IPv4 and IPv6, spaces and empty parts", " 127.0.0.1 ,, ::1 ,", "127.0.0.1, ::1", ""},
            {"IPv6 written out, with an interface", "FE80:0:0:0:0:0:0:0001%eth0", "fe80::1%eth0",
             ""},
            {"IPv4 inside IPv6", "::FFFF:192.168.1.20", "::ffff:192.168.1.20", ""},
            {"short IPv4", "127.1", "", "127.1"},
            {"IPv4 out of range", "192.168.1.300", "", "192.168.1.300"},
            {"host name after a good one", "10.0.0.1, keller.local", "", "keller.local"},
            {"interface on IPv4", "10.0.0.1%eth0", "", "10.0.0.1%eth0"},
            {"empty interface", "fe80::1%", "", "fe80::1%"},
            {"interface with a space", " fe80::1%eth 0", "", "fe80::1%eth 0"},
            {"full-width digits", "１２７.0.0.1", "", "１２７.0.0.1"},
        };
        // QString(const char*) decodes UTF-8, which the row with full-width digits needs.
        for (const Fall& f : faelle)
            QTest::newRow(f.name) << QString(f.getippt) << QString(f.geschrieben)
                                  << QString(f.falsch);
    }
    void addresses_written_by_the_program_are_what_the_receiver_reads() {
        QFETCH(QString, getippt);
        QFETCH(QString, geschrieben);
        QFETCH(QString, falsch);
        if (!falsch.isEmpty()) {
            try {
                AdressenPruefen(getippt);
                // QFAIL returns from the test, so reaching this line means that AdressenPruefen
                // accepted a wrong address.
                QFAIL("taken");
            } catch (const TEinstellungsFehler& fehler) {
                QCOMPARE(QString::fromUtf8(fehler.what()),
                         "„" + falsch +
                             "“ ist keine IPv4- oder IPv6-Adresse, etwa 192.168.1.20 oder ::1.");
            }
            // A refused input yields no list, so there is nothing to write and read back.
            return;
        }
        const QStringList adressen = AdressenPruefen(getippt);
        QCOMPARE(adressen.join(", "), geschrieben);

        QTemporaryDir ordner;
        const QString datei = ordner.filePath("zarnikel.conf");
        // OhneToken is set because the token is empty: otherwise the reading below would have to
        // make a token and write the file again, which has nothing to do with addresses.
        EinstellungenSchreiben(datei, Werte("", 9600, adressen, true));
        const TEinstellungen e = EinstellungenLesen(datei, {});
        QStringList erwartet, bekommen;
        // The expected list comes from the text as typed, not from the checked form. The shortened
        // spelling in the file must therefore mean the same address to QHostAddress as the user's
        // own: "FE80:0:0:0:0:0:0:0001%eth0" and "fe80::1%eth0" have to end up as one text.
        for (const QString& teil : getippt.split(u',', Qt::SkipEmptyParts))
            if (!teil.trimmed().isEmpty()) erwartet << QHostAddress(teil.trimmed()).toString();
        // Compared as text and in order, so a failure shows the address that differs.
        for (const QHostAddress& a : e.Adressen) bekommen << a.toString();
        QCOMPARE(bekommen, erwartet);
    }

    // Files as a user types them, after the README: each value as written,
    // or the receiver's reason for not starting. %1 stands for the file.
    void hand_written_files_are_read_as_written_data() {
        // Bytes, not text: a row starts with a byte order mark, another is not valid UTF-8, and
        // both must reach the file unchanged.
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("adressen");
        QTest::addColumn<bool>("ohne");
        QTest::addColumn<QString>("grund");  // when refused
        // Rows with a reason fill token, port, addresses and ohne with placeholders; the test
        // returns before it compares them.
        struct Fall {
            const char* name;
            const char* inhalt;
            const char* token;
            int port;
            const char* adressen;
            bool ohne;
            const char* grund;
        };
        // Without a Port line the expected port is 9501, so a change of the default must be made
        // here too. Lines are counted from 1 with the group header included, hence "Zeile 2" for
        // the first key. Nonsense and a Token key in [General] are passed over, while nonsense
        // inside [Empfang] is refused. The backslashes are escaped once more for C++: the escapes
        // row puts a\\b\"c\x41 into the file, which reads as a\b"cA, since hexadecimal 41 is the
        // letter A.
        const Fall faelle[] = {
            {"comma", "[Empfang]\nToken=keller,geheimnis\n", "keller,geheimnis", 9501, "", false, ""},
            {"semicolon", "[Empfang]\nToken=keller;geheimnis\n", "keller;geheimnis", 9501, "",
             false, ""},
            {"quotes inside", "[Empfang]\nToken=ke\"ll'er\"\n", "ke\"ll'er\"", 9501, "", false, ""},
            {"quoted, spaces kept", "[Empfang]\nToken=\" keller, geheim \"\n", " keller, geheim ",
             9501, "", false, ""},
            {"spaces inside kept, around dropped", "[Empfang]\n Token =  mein keller  \n",
             "mein keller", 9501, "", false, ""},
            {"equals and hash", "[Empfang]\nToken=a=b#c;d\n", "a=b#c;d", 9501, "", false, ""},
            {"umlauts", "[Empfang]\nToken=Süßmost€ä\n", "Süßmost€ä", 9501, "", false, ""},
            {"escapes as QSettings writes them", "[Empfang]\nToken=a\\\\b\\\"c\\x41\n",
             "a\\b\"cA", 9501, "", false, ""},
            {"a leading @ as QSettings doubles it", "[Empfang]\nToken=@@keller\n", "@keller",
             9501, "", false, ""},
            {"CRLF, BOM, comments, other groups",
             "\xEF\xBB\xBF[General]\r\nwas auch immer\r\nToken=nicht\r\n[Empfang]\r\n; Notiz\r\n"
             "# noch eine\r\nPort=9600\r\nAdressen=127.0.0.1,::1\r\nToken=k1\r\n",
             "k1", 9600, "127.0.0.1, ::1", false, ""},
            {"a file the program wrote before",
             "[Empfang]\nAdressen=\"127.0.0.1, ::1\"\nPort=9600\nToken=\"keller,geheim\"\n",
             "keller,geheim", 9600, "127.0.0.1, ::1", false, ""},
            {"unknown key left alone", "[Empfang]\nFarbe=rot,grün\nToken=k\n", "k", 9501, "",
             false, ""},
            {"no token key", "[Empfang]\nPort=0\n", "", 0, "", false, ""},
            {"no group at all", "[Gaerprotokoll]\nGeometrie=@ByteArray(x)\n", "", 9501, "", false,
             ""},
            {"without token, by choice", "[Empfang]\nVersion=1\nOhneToken=true\n", "", 9501, "",
             true, ""},
            {"empty token", "[Empfang]\nToken=\n", "", 0, "", false,
             "Einstellungsdatei „%1“, Zeile 2: der Token ist leer. Einen Token eintragen, die "
             "Zeile löschen (dann erzeugt der Empfänger einen) oder OhneToken=true schreiben, um "
             "ohne Token zu empfangen."},
            {"garbage line", "[Empfang]\nPort=9600\nToken keller\n", "", 0, "", false,
             "Einstellungsdatei „%1“, Zeile 3: „Token keller“ ist keine Einstellung der Form "
             "Name=Wert."},
            {"port out of range", "[Empfang]\nPort=65536\nToken=k\n", "", 0, "", false,
             "Einstellungsdatei „%1“, Zeile 2: „65536“ ist keine Portnummer von 0 bis 65535."},
            {"port no number", "[Empfang]\nPort=95o1\n", "", 0, "", false,
             "Einstellungsdatei „%1“, Zeile 2: „95o1“ ist keine Portnummer von 0 bis 65535."},
            {"unknown version", "[Empfang]\nVersion=2\nToken=k\n", "", 0, "", false,
             "Einstellungsdatei „%1“, Zeile 2: Version „2“ ist unbekannt; dieser Empfänger liest "
             "Version 1."},
            {"token twice", "[Empfang]\nToken=a\nPort=1\nToken=b\n", "", 0, "", false,
             "Einstellungsdatei „%1“, Zeile 4: Token steht schon in Zeile 2."},
            {"token and without one", "[Empfang]\nOhneToken=true\nToken=k\n", "", 0, "", false,
             "Einstellungsdatei „%1“, Zeile 3: ein Token und OhneToken=true schließen sich aus; "
             "eines von beiden löschen."},
            {"OhneToken neither true nor false", "[Empfang]\nOhneToken=ja\n", "", 0, "", false,
             "Einstellungsdatei „%1“, Zeile 2: OhneToken ist true oder false, nicht „ja“."},
            {"quote not closed", "[Empfang]\nToken=\"keller\n", "", 0, "", false,
             "Einstellungsdatei „%1“, Zeile 2: das Anführungszeichen am Anfang von „\"keller“ "
             "wird nicht geschlossen."},
            {"text after the quotes", "[Empfang]\nToken=\"kel\"ler\n", "", 0, "", false,
             "Einstellungsdatei „%1“, Zeile 2: nach dem schließenden Anführungszeichen steht noch "
             "„ler“."},
            {"unknown escape", "[Empfang]\nToken=C:\\keller\n", "", 0, "", false,
             "Einstellungsdatei „%1“, Zeile 2: „\\k“ ist keine bekannte Schreibweise mit \\; einen "
             "Backslash als \\\\ schreiben."},
            {"lone backslash at the end", "[Empfang]\nToken=keller\\\n", "", 0, "", false,
             "Einstellungsdatei „%1“, Zeile 2: der Wert endet mit einem einzelnen \\; einen "
             "Backslash als \\\\ schreiben."},
            {"no text", "[Empfang]\nToken=@ByteArray(k)\n", "", 0, "", false,
             "Einstellungsdatei „%1“, Zeile 2: „@ByteArray(k)“ ist kein Text."},
            {"not UTF-8", "[Empfang]\nToken=s\xFC\xDF\n", "", 0, "", false,
             "Die Einstellungsdatei „%1“ ist kein UTF-8-Text."},
        };
        // QByteArray(const char*) stops at the first zero byte, so a row cannot contain one in its
        // file content.
        for (const Fall& f : faelle)
            QTest::newRow(f.name) << QByteArray(f.inhalt) << QString::fromUtf8(f.token) << f.port
                                  << QString(f.adressen) << f.ohne << QString::fromUtf8(f.grund);
    }
    void hand_written_files_are_read_as_written() {
        QFETCH(QByteArray, inhalt);
        QFETCH(QString, token);
        QFETCH(int, port);
        QFETCH(QString, adressen);
        QFETCH(bool, ohne);
        QFETCH(QString, grund);
        QTemporaryDir ordner;
        const QString datei = ordner.filePath("zarnikel.conf");
        Schreiben(datei, inhalt);
        // Declared outside the lambda, which fills it by reference, so the values are still there
        // after Fehler has returned.
        TEmpfangsdatei e;
        // One comparison covers both kinds of row: a good file must give no message, a bad one
        // exactly this message with the path put in for %1. arg() is left out for an empty reason
        // because QString warns when there is no placeholder to replace.
        QCOMPARE(Fehler([&] { e = EmpfangsdateiLesen(datei); }),
                 grund.isEmpty() ? QString() : grund.arg(datei));
        if (!grund.isEmpty()) return;
        // True for any file that is there, even one without an [Empfang] group.
        QVERIFY(e.Vorhanden);
        QCOMPARE(QString::fromStdString(e.Token), token);
        // The column holds an int and QCOMPARE wants the same type on both sides, so the port is
        // widened.
        QCOMPARE(int(e.Port), port);
        QCOMPARE(e.Adressen.join(", "), adressen);
        QCOMPARE(e.OhneToken, ohne);
    }

    // Tokens as the program wrote them with QSettings read the same; what
    // is written now QSettings reads the same, also after it has written
    // the program's own settings into the file.
    void tokens_read_the_same_by_this_reader_and_by_qsettings_data() {
        QTest::addColumn<QString>("token");
        // Characters with a meaning in an INI file: separators, quotes, backslash, blanks at the
        // edges, a leading @ or #. The last character of "Süßmost€𝄞" lies outside the basic plane,
        // so it is two units in a QString and four bytes in UTF-8.
        for (const char* t : {"k3ller", "keller,geheim", "a;b", "a\"b'c", "a\\b", " mit Rand ",
                              "a=b", "#x", "@x", "@@y", "Süßmost€𝄞", "a, b ,c"})
            QTest::newRow(t) << QString::fromUtf8(t);
    }
    void tokens_read_the_same_by_this_reader_and_by_qsettings() {
        QFETCH(QString, token);
        QTemporaryDir ordner;
        const QString alt = ordner.filePath("alt.conf");
        {
            // QSettings writes its changes at the latest when it is destroyed. The inner block
            // ends its life before the file is read below.
            QSettings s(alt, QSettings::IniFormat);
            s.setValue("Empfang/Port", 9600);
            s.setValue("Empfang/Token", token);
        }
        QCOMPARE(QString::fromStdString(EmpfangsdateiLesen(alt).Token), token);

        const QString neu = ordner.filePath("neu.conf");
        EinstellungenSchreiben(neu, Werte(token.toStdString()));
        // The opposite direction: written by EinstellungenSchreiben, read by QSettings.
        QCOMPARE(QSettings(neu, QSettings::IniFormat).value("Empfang/Token").toString(), token);
        {
            QSettings s(neu, QSettings::IniFormat);
            // Storing a value makes QSettings write the file anew, the token's line included, in
            // its own spelling. The token must survive that, too.
            s.setValue("Gaerprotokoll/Geometrie", QByteArray("\x01\x02"));
        }
        QCOMPARE(QString::fromStdString(EmpfangsdateiLesen(neu).Token), token);
        // A control character would need an escape QSettings reads greedily.
        QCOMPARE(Fehler([&] { EinstellungenSchreiben(neu, Werte("kel\tler")); }),
                 QString("Der Token darf keine Steuerzeichen wie Tabulator oder Zeilenumbruch "
                         "enthalten."));
    }

    // Only the receiver's keys change; the program's groups, the user's
    // comments and keys unknown here stay, lines that are no setting go.
    void writing_keeps_the_rest_of_the_file() {
        QTemporaryDir ordner;
        const QString datei = ordner.filePath("zarnikel.conf");
        // Token stands here twice and "Müll" is no setting. The reader refuses such a file, but
        // writing has to cope with it, or a damaged file could not be repaired by saving.
        Schreiben(datei, "[Gaerprotokoll]\nGeometrie=@ByteArray(\\x1\\x2)\n\n[Empfang]\n"
                         "; mein Keller\nPort=1\nFarbe=rot\nToken=alt\nToken=doppelt\nMüll\n\n"
                         "[Zucker]\nHefe=Portwein\n");
        EinstellungenSchreiben(datei, Werte("neu,1", 9600, {"::1"}));
        // Known keys are replaced where they stand: Port=1 becomes Port=9600, and the first Token
        // line takes the new value, quoted because of its comma. The second Token line and "Müll"
        // disappear. Version and Adressen were missing and are added at the end of the group,
        // before the blank line, so [Zucker] follows as before.
        QCOMPARE(Lesen(datei),
                 QByteArray("[Gaerprotokoll]\nGeometrie=@ByteArray(\\x1\\x2)\n\n[Empfang]\n"
                            "; mein Keller\nPort=9600\nFarbe=rot\nToken=\"neu,1\"\nVersion=1\n"
                            "Adressen=\"::1\"\n\n[Zucker]\nHefe=Portwein\n"));
        // The same file again, now without token and addresses: their old lines must go, not
        // remain with the values of the first write.
        EinstellungenSchreiben(datei, Werte("", 9600, {}, true));
        const TEmpfangsdatei e = EmpfangsdateiLesen(datei);
        QVERIFY(e.Token.empty() && e.OhneToken && e.Adressen.isEmpty());
        // Searching for Token= alone would also hit OhneToken=true; the quote after the equals
        // sign tells a stored token from it.
        QVERIFY(!Lesen(datei).contains("Adressen") && !Lesen(datei).contains("Token=\""));
        // After two writes the settings file is the only entry, hidden ones included, so no
        // temporary or lock file stays behind.
        QCOMPARE(QDir(ordner.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"zarnikel.conf"});
    }

    // The file holds the token: its owner's alone, its folder too, on
    // creation and on every write, whatever they were before.
    void the_file_and_its_folder_are_the_owners_alone() {
        QTemporaryDir ordner;
        // Neither folder exists yet; the first write has to create both.
        const QString zarnikel = ordner.filePath("config/zarnikel");
        const QString datei = zarnikel + "/zarnikel.conf";
        ::umask(0);
        // With a umask of 0 the system takes no permission bits away, so the modes checked below
        // are those the writer set itself. A umask of 077 would make even a careless writer pass.
        // The umask belongs to the whole process, so it goes back to 022 right after the call.
        EinstellungenSchreiben(datei, Werte("k"));
        ::umask(022);
        QCOMPARE(Rechte(zarnikel), 0700);
        QCOMPARE(Rechte(datei), 0600);
        // Both are opened up to other users, so the second write passes only if it tightens what
        // already exists as well as what it creates.
        QVERIFY(::chmod(QFile::encodeName(datei).constData(), 0644) == 0);
        QVERIFY(::chmod(QFile::encodeName(zarnikel).constData(), 0755) == 0);
        EinstellungenSchreiben(datei, Werte("k2"));
        QCOMPARE(Rechte(zarnikel), 0700);
        QCOMPARE(Rechte(datei), 0600);
        QCOMPARE(EmpfangsdateiLesen(datei).Token, std::string("k2"));
    }

    // A settings path that is a link is refused, so the file it points to
    // is never written; it is still read through.
    void a_link_in_place_of_the_file_is_refused_and_its_target_left_alone() {
        QTemporaryDir ordner;
        const QString ziel = ordner.filePath("anderes.txt");
        const QByteArray inhalt = "[Empfang]\nToken=vom Ziel\n";
        Schreiben(ziel, inhalt);
        // A mode other than the writer's 0600, so that a change of permissions through the link
        // would show in the check on the target below.
        QVERIFY(::chmod(QFile::encodeName(ziel).constData(), 0644) == 0);
        const QString datei = ordner.filePath("config/zarnikel.conf");
        // QFile::link makes no folders, so the link's own must exist first.
        QDir().mkpath(ordner.filePath("config"));
        // The first argument is the target, the second the name of the new link.
        QVERIFY(QFile::link(ziel, datei));
        QCOMPARE(EmpfangsdateiLesen(datei).Token, std::string("vom Ziel"));
        QCOMPARE(Fehler([&] { EinstellungenSchreiben(datei, Werte("neu")); }),
                 "Die Einstellungen konnten nicht in „" + datei +
                     "“ geschrieben werden: sie ist ein symbolischer Verweis, und durch einen "
                     "Verweis wird nicht geschrieben, damit die Datei, auf die er zeigt, "
                     "unberührt bleibt. Bitte den Verweis durch eine eigene Datei ersetzen.");
        QCOMPARE(Lesen(ziel), inhalt);
        QCOMPARE(Rechte(ziel), 0644);
        // The link must still be there and point to the same file: replacing it with a regular
        // file would leave the target untouched, but is refused as well.
        QCOMPARE(QFileInfo(datei).symLinkTarget(), ziel);
        // QDir::System also lists broken links and special files, so remains of the refused write
        // of those kinds would be found too.
        QCOMPARE(QDir(ordner.filePath("config")).entryList(QDir::Files | QDir::Hidden |
                                                          QDir::System),
                 QStringList{"zarnikel.conf"});
    }

    // The first start makes a token and stores it; later starts keep it.
    void the_first_start_makes_a_token_and_keeps_it() {
        QTemporaryDir ordner;
        const QString datei = ordner.filePath("zarnikel/zarnikel.conf");
        // Asking for help must have no side effect: no token is made and no file appears. It comes
        // first, while the folder is still empty.
        QVERIFY(EinstellungenLesen(datei, {"--hilfe"}).Hilfe);
        QVERIFY(!QFile::exists(datei));

        const TEinstellungen erster = EinstellungenLesen(datei, {"--port", "0"});
        QVERIFY(erster.TokenErzeugt);
        QVERIFY(!erster.OhneToken);
        QCOMPARE(int(erster.Token.size()), kTokenLaenge);
        // Holds the constant itself to a minimum; the comparison above would be content with any
        // length, however short.
        QVERIFY(kTokenLaenge >= 20);
        // Letters and digits need no quotes in the INI file and no escaping in the JSON a device
        // sends.
        QVERIFY(QRegularExpression("^[A-Za-z0-9]+$")
                    .match(QString::fromStdString(erster.Token))
                    .hasMatch());
        QCOMPARE(Rechte(datei), 0600);
        // Only the token is stored, not this start's command line.
        const TEmpfangsdatei gespeichert = EmpfangsdateiLesen(datei);
        QCOMPARE(gespeichert.Token, erster.Token);
        // This start was given port 0; the stored file must still yield the default.
        QCOMPARE(gespeichert.Port, kStandardPort);

        const TEinstellungen zweiter = EinstellungenLesen(datei, {});
        QVERIFY(!zweiter.TokenErzeugt);
        QCOMPARE(zweiter.Token, erster.Token);

        // A second folder stands for another installation. Its token must differ, which rules out
        // a fixed token or one that repeats within a process.
        QTemporaryDir anderer;
        const TEinstellungen fremd = EinstellungenLesen(anderer.filePath("z.conf"), {});
        QVERIFY(fremd.TokenErzeugt);
        QVERIFY(fremd.Token != erster.Token);

        // A file without a token key gets one, the rest kept.
        Schreiben(datei, "[Empfang]\nPort=9600\n");
        const TEinstellungen ohneSchluessel = EinstellungenLesen(datei, {});
        QVERIFY(ohneSchluessel.TokenErzeugt);
        // The file is read again from disk: the added token must be stored there, and the port
        // written by hand must have survived.
        QCOMPARE(EmpfangsdateiLesen(datei).Port, quint16(9600));
        QCOMPARE(EmpfangsdateiLesen(datei).Token, ohneSchluessel.Token);

        // Without one only by choice, and then none is made.
        Schreiben(datei, "[Empfang]\nOhneToken=true\n");
        const TEinstellungen ohne = EinstellungenLesen(datei, {});
        // Three things together: the choice is kept, no token is handed out and none is reported
        // as made.
        QVERIFY(ohne.OhneToken && ohne.Token.empty() && !ohne.TokenErzeugt);
    }

    // A hand-written token that QSettings would read otherwise is written
    // again in quotes, so that the program's own settings cannot change it.
    void a_token_qsettings_would_misread_is_written_again_in_quotes() {
        QTemporaryDir ordner;
        const QString datei = ordner.filePath("zarnikel.conf");
        Schreiben(datei, "[Empfang]\nToken=keller,geheimnis;2\n");
        // This reading is also what rewrites the file; the QSettings check below depends on it
        // having run first.
        QCOMPARE(EinstellungenLesen(datei, {}).Token, std::string("keller,geheimnis;2"));
        // Without quotes QSettings would split the value at the comma into a list and end it at
        // the semicolon, so the whole token comes back only if the line has been quoted.
        QCOMPARE(QSettings(datei, QSettings::IniFormat).value("Empfang/Token").toString(),
                 QString("keller,geheimnis;2"));
        Schreiben(datei, "[Empfang]\nToken=schlicht\n");
        // The counterpart: a token both readers understand alike gives no reason to write, so the
        // file must stay the same byte for byte.
        const QByteArray vorher = Lesen(datei);
        EinstellungenLesen(datei, {});
        QCOMPARE(Lesen(datei), vorher);
    }

    // The receiver itself: a file it cannot read stops it with the reason;
    // a fresh home gets a token, and a reading without it is refused.
    void the_receiver_stops_on_a_file_it_cannot_read_data() {
        QTest::addColumn<QByteArray>("inhalt");  // empty: a folder in the file's place
        // A part of the message only; the log contains more, such as the path, which differs from
        // run to run.
        QTest::addColumn<QString>("grund");
        QTest::newRow("garbage") << QByteArray("[Empfang]\nToken keller\n")
                                 << "Zeile 2: „Token keller“ ist keine Einstellung";
        QTest::newRow("port") << QByteArray("[Empfang]\nPort=70000\nToken=k\n")
                              << "Zeile 2: „70000“ ist keine Portnummer von 0 bis 65535.";
        QTest::newRow("version") << QByteArray("[Empfang]\nVersion=7\n")
                                 << "Version „7“ ist unbekannt";
        QTest::newRow("empty token") << QByteArray("[Empfang]\nToken=\"\"\n")
                                     << "der Token ist leer";
        QTest::newRow("unreadable") << QByteArray() << "ist keine gewöhnliche Datei.";
    }
    void the_receiver_stops_on_a_file_it_cannot_read() {
        QFETCH(QByteArray, inhalt);
        QFETCH(QString, grund);
        QTemporaryDir home;
        // Where the receiver looks once Umgebung has set XDG_CONFIG_HOME to the config folder in
        // this home.
        const QString datei = home.filePath("config/zarnikel/zarnikel.conf");
        // Makes a folder with the name of the settings file. Unlike a file without read
        // permission, this also stops a receiver started by root.
        if (inhalt.isEmpty())
            QVERIFY(QDir().mkpath(datei));
        else
            Schreiben(datei, inhalt);
        QProcess p;
        Umgebung(p, home);
        // The command line is complete and valid, so the settings file is the one thing that can
        // stop the start. Port 0 lets the system choose a free port.
        p.start(ZARNIKEL_EMPFANG, {"--journal", home.filePath("j.sqlite"), "--port", "0",
                                   "--listen", "127.0.0.1"});
        // A receiver that started in spite of the file would keep running, and the wait would end
        // with false.
        QVERIFY(p.waitForFinished(kWarteMs));
        // Umgebung merges the two output channels, so messages on standard error are in here as
        // well.
        const QString log = QString::fromUtf8(p.readAll());
        QCOMPARE(p.exitCode(), 2);
        QVERIFY2(log.contains(grund) && log.contains("Der Empfänger startet nicht."),
                 qPrintable(log));
        QVERIFY(!log.contains("Empfange auf"));
        // The refused file stays as the user wrote it, ready to be corrected. The folder row has
        // no content to compare.
        if (!inhalt.isEmpty()) QCOMPARE(Lesen(datei), inhalt);
    }

    void the_receiver_on_a_fresh_home_makes_a_token_and_asks_for_it() {
        QTemporaryDir home;
        QProcess p;
        QByteArray log;
        const quint16 port = Starten(p, home, &log);
        QVERIFY2(port != 0, log.constData());
        QVERIFY2(log.contains("Kein Token eingestellt: ein neuer ist erzeugt") &&
                     log.contains(", mit Token;"),
                 log.constData());
        // The receiver has stored the token by the time it announces its port, so it can be read
        // from the file while the process runs.
        const std::string token =
            EmpfangsdateiLesen(home.filePath("config/zarnikel/zarnikel.conf")).Token;
        // Checked before the search in the log, because an empty token would count as contained in
        // any text.
        QCOMPARE(int(token.size()), kTokenLaenge);
        // The log may say that a token was made, but must not show it.
        QVERIFY(!log.contains(QByteArray::fromStdString(token)));
        // A null array sends no token key at all, the next call a wrong one; both get 401. The
        // last call shows that the same reading is accepted with the right token, so the refusals
        // were about the token and not the reading.
        QCOMPARE(Senden(port, QByteArray()), 401);
        QCOMPARE(Senden(port, "falsch"), 401);
        QCOMPARE(Senden(port, QByteArray::fromStdString(token)), 200);
        // The receiver runs until it is stopped. Waiting for its end keeps it from using the
        // journal in the home folder while that is being removed.
        p.kill();
        p.waitForFinished();
    }

    void the_receiver_without_token_says_so() {
        QTemporaryDir home;
        // Written before the start, since the receiver would otherwise find no file and make a
        // token.
        Schreiben(home.filePath("config/zarnikel/zarnikel.conf"), "[Empfang]\nOhneToken=true\n");
        QProcess p;
        QByteArray log;
        const quint16 port = Starten(p, home, &log);
        QVERIFY2(port != 0, log.constData());
        QVERIFY2(log.contains("OHNE TOKEN (so eingestellt): jedes Gerät, das diesen Rechner "
                              "erreicht, kann Messwerte schreiben"),
                 log.constData());
        QCOMPARE(Senden(port, QByteArray()), 200);
        p.kill();
        p.waitForFinished();
    }

private:
    // Must be called before start(), as the environment and the channel mode take effect when the
    // process begins. The system environment is kept as the base, so things like library paths
    // still work; HOME and XDG_CONFIG_HOME are replaced to keep the receiver away from the real
    // settings of whoever runs the tests.
    static void Umgebung(QProcess& p, const QTemporaryDir& home) {
        QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
        umgebung.insert("HOME", home.path());
        umgebung.insert("XDG_CONFIG_HOME", home.filePath("config"));
        p.setProcessEnvironment(umgebung);
        p.setProcessChannelMode(QProcess::MergedChannels);
    }

    // Started on 127.0.0.1; the port it announces, or 0.
    static quint16 Starten(QProcess& p, const QTemporaryDir& home, QByteArray* log) {
        Umgebung(p, home);
        p.start(ZARNIKEL_EMPFANG, {"--journal", home.filePath("j.sqlite"), "--port", "0",
                                   "--listen", "127.0.0.1"});
        // With port 0 the system picks the number, so this line of the log is the only way to
        // learn it.
        const QRegularExpression angekuendigt("Empfange auf 127\\.0\\.0\\.1, Port (\\d+)");
        QElapsedTimer uhr;
        uhr.start();
        while (uhr.elapsed() < kWarteMs) {
            // Short waits, so that the time limit and the end of the process are noticed soon even
            // if nothing is printed.
            p.waitForReadyRead(100);
            *log += p.readAll();
            // Searches the whole log collected so far, because the announcement can be split over
            // two reads.
            const auto treffer = angekuendigt.match(QString::fromUtf8(*log));
            if (treffer.hasMatch()) return quint16(treffer.captured(1).toUInt());
            // Comes after reading and matching, so the last words of a receiver that has already
            // exited still reach the log, which the caller shows when the port is 0.
            if (p.state() == QProcess::NotRunning) break;
        }
        return 0;
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(EinstellungenTest)
#include "einstellungen_test.moc"
