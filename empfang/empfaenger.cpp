#include "empfang/empfaenger.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

#include <cstdio>

#include "calc/number_text.h"
#include "empfang/anfrage.h"
#include "empfang/meldung.h"

namespace zarnikel::empfang {

// One connection: its socket, what it has sent so far, and its two clocks.
class TVerbindung : public QObject {
public:
    TVerbindung(QTcpSocket* socket, const TGrenzen& grenzen)
        : Socket(socket), Leser(grenzen.Anfrage, grenzen.Kopf) {
        socket->setParent(this);
        Von = socket->peerAddress().toString().toStdString();
        for (QTimer* t : {&Leerlauf, &Frist}) t->setSingleShot(true);
        Leerlauf.setInterval(grenzen.Leerlauf);
        Frist.setInterval(grenzen.Dauer);
        Leerlauf.start();
        Frist.start();
    }

    QTcpSocket* Socket;
    TAnfrageLeser Leser;
    QTimer Leerlauf, Frist;
    std::string Von;
    // Answered: what still comes is read and dropped until the other side
    // closes, so that the answer is not lost to a reset.
    bool Beantwortet = false;
};

namespace {

const char* StatusText(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 405:
            return "Method Not Allowed";
        case 411:
            return "Length Required";
        case 413:
            return "Content Too Large";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 501:
            return "Not Implemented";
        default:
            return "Service Unavailable";
    }
}

// Fixed texts, so that nothing sent comes back.
const char* Antworttext(int status) {
    switch (status) {
        case 200:
            return "Messwert gespeichert.\n";
        case 401:
            return "Token fehlt oder ist falsch.\n";
        case 429:
            return "Zu viele Messwerte von diesem Gerät; bitte seltener senden.\n";
        case 503:
            return "Messwert nicht gespeichert; bitte später erneut senden.\n";
        default:
            return "Anfrage abgewiesen.\n";
    }
}

std::string Dauer(std::chrono::milliseconds ms) {
    if (ms.count() % 1000 == 0) return std::to_string(ms.count() / 1000) + " s";
    return std::to_string(ms.count()) + " ms";
}

std::string Gerundet(double wert) { return FormatDecimals(wert, 2, kGermanSeparators); }

std::string Fehlerursache(QAbstractSocket::SocketError fehler) {
    switch (fehler) {
        case QAbstractSocket::AddressInUseError:
            return "der Port ist schon belegt";
        case QAbstractSocket::SocketAccessError:
            return "keine Berechtigung für diesen Port";
        case QAbstractSocket::SocketAddressNotAvailableError:
            return "die Adresse gehört zu keiner Netzwerkschnittstelle dieses Rechners";
        case QAbstractSocket::UnsupportedSocketOperationError:
            return "diese Adressart wird hier nicht unterstützt";
        default:
            return "Fehler " + std::to_string(int(fehler)) + " des Netzwerks";
    }
}

}  // namespace

TEmpfaenger::TEmpfaenger(TGaerprotokoll& journal, std::string token, TGrenzen grenzen, TUhr uhr,
                         TProtokoll protokoll, QObject* parent)
    : QObject(parent),
      journal_(&journal),
      token_(std::move(token)),
      grenzen_(grenzen),
      uhr_(std::move(uhr)),
      protokoll_(std::move(protokoll)) {}

TEmpfaenger::~TEmpfaenger() {
    for (TVerbindung* v : verbindungen_) delete v;
}

void TEmpfaenger::WiederOeffnen(TOeffnen oeffnen, std::chrono::milliseconds abstand) {
    oeffnen_ = std::move(oeffnen);
    wiederAbstand_ = abstand;
}

void TEmpfaenger::Nachsehen(TGaerprotokoll::TZeit jetzt) {
    if (!oeffnen_ || journal_->Zugang() == TGaerprotokoll::TZugang::Schreiben) return;
    if (geoeffnet_ && jetzt - *geoeffnet_ < wiederAbstand_) return;
    geoeffnet_ = jetzt;
    try {
        std::unique_ptr<TGaerprotokoll> neu = oeffnen_();
        if (neu->Zugang() != TGaerprotokoll::TZugang::Schreiben) return;
        eigenes_ = std::move(neu);
        journal_ = eigenes_.get();
        protokoll_("Das Gärprotokoll " + journal_->Datei().string() +
                   " kann wieder geschrieben werden; Messwerte werden wieder gespeichert.");
    } catch (const std::exception& e) {
        protokoll_(std::string("Das Gärprotokoll ließ sich nicht wieder öffnen: ") + e.what());
    }
}

void TEmpfaenger::Lauschen(const QList<QHostAddress>& adressen, quint16 port) {
    const QList<QHostAddress> wo =
        adressen.isEmpty() ? QList<QHostAddress>{QHostAddress::Any} : adressen;
    for (const QHostAddress& adresse : wo) {
        auto* server = new QTcpServer(this);
        // The queue of the system is drained at once; the limit is ours.
        server->setMaxPendingConnections(grenzen_.Verbindungen + 1);
        if (!server->listen(adresse, port)) {
            const std::string grund = Fehlerursache(server->serverError());
            qDeleteAll(server_);
            server_.clear();
            delete server;
            const QString genannt = adresse == QHostAddress::Any ? QStringLiteral("allen Adressen")
                                                                 : adresse.toString();
            throw TEmpfangFehler("Auf " + genannt.toStdString() + ", Port " + std::to_string(port) +
                                 " kann nicht empfangen werden: " + grund + ".");
        }
        // Every address on the same port, also when the first was given any free one.
        port = server->serverPort();
        connect(server, &QTcpServer::newConnection, this, [this, server] { Annehmen(server); });
        server_.append(server);
    }
}

quint16 TEmpfaenger::Port() const { return server_.isEmpty() ? 0 : server_.first()->serverPort(); }

void TEmpfaenger::Annehmen(QTcpServer* server) {
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        if (int(verbindungen_.size()) >= grenzen_.Verbindungen) {
            protokoll_("Verbindung von " + socket->peerAddress().toString().toStdString() +
                       " abgewiesen: schon " + std::to_string(grenzen_.Verbindungen) +
                       " Verbindungen offen.");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* v = new TVerbindung(socket, grenzen_);
        verbindungen_.insert(v);
        connect(socket, &QTcpSocket::readyRead, v, [this, v] { Lesen(v); });
        connect(socket, &QTcpSocket::disconnected, v, [this, v] {
            Lesen(v);
            if (!verbindungen_.contains(v)) return;
            if (v->Leser.Stand() == TAnfrageLeser::TStand::Weiter && !v->Beantwortet) {
                v->Leser.Ende();
                protokoll_("Verbindung von " + v->Von +
                           " ohne Messwert beendet: " + v->Leser.Grund());
            }
            Schliessen(v);
        });
        // Once the answer is out, this side stops sending; the other side closes.
        connect(socket, &QTcpSocket::bytesWritten, v, [v] {
            if (v->Beantwortet && v->Socket->bytesToWrite() == 0)
                ::shutdown(int(v->Socket->socketDescriptor()), SHUT_WR);
        });
        const auto abbrechen = [this, v](const std::string& warum) {
            if (!v->Beantwortet) protokoll_("Verbindung von " + v->Von + " geschlossen: " + warum);
            Schliessen(v);
        };
        connect(&v->Leerlauf, &QTimer::timeout, v, [abbrechen, this] {
            abbrechen(Dauer(grenzen_.Leerlauf) + " lang nichts gesendet.");
        });
        connect(&v->Frist, &QTimer::timeout, v, [abbrechen, this] {
            abbrechen("länger als " + Dauer(grenzen_.Dauer) + " offen.");
        });
        Lesen(v);
    }
}

void TEmpfaenger::Lesen(TVerbindung* v) {
    if (!verbindungen_.contains(v)) return;
    char puffer[4096];
    qint64 gelesen;
    while ((gelesen = v->Socket->read(puffer, sizeof puffer)) > 0) {
        v->Leerlauf.start();
        if (v->Beantwortet) continue;
        switch (v->Leser.Hinzu(std::string_view(puffer, std::size_t(gelesen)))) {
            case TAnfrageLeser::TStand::Weiter:
                break;
            case TAnfrageLeser::TStand::Fertig:
                Verarbeiten(v);
                break;
            case TAnfrageLeser::TStand::Fehler:
                Abweisen(v, v->Leser.Status(), v->Leser.Grund());
                break;
        }
        if (!verbindungen_.contains(v)) return;
    }
}

void TEmpfaenger::Verarbeiten(TVerbindung* v) {
    TMeldung meldung;
    try {
        meldung = MeldungLesen(v->Leser.Koerper(), token_);
    } catch (const TFalscherToken& e) {
        Abweisen(v, 401, e.what());
        return;
    } catch (const TUngueltig& e) {
        Abweisen(v, 400, e.what());
        return;
    }
    const TGaerprotokoll::TZeit zeit = uhr_();
    Nachsehen(zeit);
    // Read in the device's unit as the journal holds it, which the window
    // may have changed since the last reading; storing checks it again.
    if (!meldung.EinheitGenannt) {
        try {
            const std::optional<TGeraet> bekannt = TGeraete(*journal_).Geraet(meldung.Id);
            const std::optional<TSchwereEinheit> einheit =
                bekannt ? bekannt->Leseeinheit() : std::nullopt;
            if (einheit && *einheit != meldung.Einheit)
                meldung = MeldungLesen(v->Leser.Koerper(), token_, einheit);
        } catch (const TUngueltig& e) {
            Abweisen(v, 400,
                     "Messwert von „" + meldung.Name + "“ (ID " + meldung.Id + "): " + e.what());
            return;
        } catch (const std::exception&) {
            // Not readable now: storing reads the unit inside its own transaction.
        }
    }
    TMessung messung;
    messung.GeraetId = meldung.Id;
    messung.Name = meldung.Name;
    messung.Zeit = zeit;
    messung.Mostgewicht = meldung.Mostgewicht;
    messung.Temperatur = meldung.Temperatur;
    messung.Batterie = meldung.Batterie;
    messung.Winkel = meldung.Winkel;
    messung.Rssi = meldung.Rssi;
    messung.Intervall = meldung.Intervall;
    messung.Roh = std::string(v->Leser.Koerper());
    messung.Einheit = meldung.Einheit;
    messung.EinheitGenannt = meldung.EinheitGenannt;
    messung.EinheitEindeutig = meldung.EinheitEindeutig;
    const std::string geraet = "„" + meldung.Name + "“ (ID " + meldung.Id + ")";
    try {
        if (TGeraete(*journal_).Speichern(messung, grenzen_.Abstand) ==
            TGeraete::TAnnahme::ZuFrueh) {
            Abweisen(v, 429,
                     "Messwert von " + geraet + " kam weniger als " + Dauer(grenzen_.Abstand) +
                         " nach dem letzten.");
            return;
        }
    } catch (const std::exception& e) {
        Abweisen(v, 503, std::string("Messwert von ") + geraet + " nicht gespeichert: " + e.what());
        return;
    }
    protokoll_("Messwert von " + geraet + " gespeichert: " + Gerundet(meldung.Mostgewicht) +
               " °Oe, " + Gerundet(meldung.Temperatur) + " °C.");
    Antworten(v, 200);
}

void TEmpfaenger::Abweisen(TVerbindung* v, int status, const std::string& grund) {
    protokoll_("Anfrage von " + v->Von + " abgewiesen (" + std::to_string(status) + "): " + grund);
    Antworten(v, status);
}

void TEmpfaenger::Antworten(TVerbindung* v, int status) {
    v->Beantwortet = true;
    if (v->Leser.Art() != TAnfrageLeser::TArt::Http) {
        // The plain TCP service has no answer: the close is the acknowledgement.
        Schliessen(v);
        return;
    }
    const std::string text = Antworttext(status);
    const std::string antwort = "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) +
                                "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                                std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" +
                                text;
    if (v->Socket->state() != QAbstractSocket::ConnectedState) {
        Schliessen(v);
        return;
    }
    v->Socket->write(antwort.data(), qint64(antwort.size()));
}

void TEmpfaenger::Schliessen(TVerbindung* v) {
    if (!verbindungen_.erase(v)) return;
    v->Leerlauf.stop();
    v->Frist.stop();
    v->Socket->disconnect(v);
    v->Socket->abort();
    v->deleteLater();
}

void AufStandardfehler(const std::string& zeile) {
    std::fprintf(stderr, "%s\n", zeile.c_str());
    std::fflush(stderr);
}

}  // namespace zarnikel::empfang
