// What the receiver's two load benchmarks share: devices that send their
// readings over HTTP to 127.0.0.1, connections that send nothing, and
// waiting with the event loop running.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <vector>

namespace zarnikel::bench {

// Runs the event loop until `bis` holds or `ms` have passed.
void Warten(const std::function<bool()>& bis, int ms);

// The number the query `sql` gives on the journal `datei`, read through
// SQLite directly; -1 if it cannot be read.
qint64 Zahl(const QString& datei, const char* sql);

// A device's reading as it posts it, its gravity written as given; with a
// token when one is given.
QByteArray Anfrage(int geraet, int winkel, const char* dichte, int intervall,
                   const QByteArray& token = {});

enum class TAntwort { Bestaetigt, ZuFrueh, Fehler };

// One device: sends a reading, and the next once the pause its answer asks
// for has passed (0: at once), until `laufen` turns false.
class TLastGeraet : public QObject {
public:
    // `anfrage` makes the request from the count of readings acknowledged so
    // far; `pause` gives the milliseconds to wait after an answer.
    // `von`: its own address, as each device is a host of its own.
    TLastGeraet(int id, quint16 port, const bool& laufen,
                std::function<QByteArray(int id, int bestaetigt)> anfrage,
                std::function<int(TAntwort)> pause,
                QHostAddress von = QHostAddress(QHostAddress::LocalHost));

    // Fehler: closed without an answer, such as when the device's next
    // connection came before the receiver had seen its last one close.
    int Bestaetigt = 0, ZuFrueh = 0, Fehler = 0;
    std::vector<double> DauerMs;  // of each acknowledged reading
    bool Fertig = false;

    void Senden();

private:
    int id_;
    quint16 port_;
    const bool& laufen_;
    std::function<QByteArray(int, int)> anfrage_;
    std::function<int(TAntwort)> pause_;
    QHostAddress von_;
};

// A host crowding the receiver from its own address: it keeps `anzahl`
// connections open, opening each again a moment after it is closed, and on
// every second one posts `anfrage` (a reading with a wrong token).
class TDraengler : public QObject {
public:
    TDraengler(const QHostAddress& von, quint16 port, int anzahl, QByteArray anfrage,
               const bool& laufen);
    // Connected; closed without an answer (refused at once, or idle);
    // answered 401 or 429; answered 200, which must never happen.
    int Verbunden = 0, OhneAntwort = 0, Abgewiesen = 0, Angenommen = 0;
    int Offen() const { return offen_; }

private:
    void Oeffnen(int i);
    QHostAddress von_;
    quint16 port_;
    QByteArray anfrage_;
    const bool& laufen_;
    int offen_ = 0;
};

// Connections that send nothing, opened in groups of 20 so that the
// system's queue of new connections keeps up.
class TRuhende {
public:
    // From `hosts` addresses from 127.0.0.10 on, so that the limit in all is
    // met before the one per address; one host is 127.0.0.1.
    TRuhende(int anzahl, quint16 port, int hosts = 1);
    int Offen() const;      // not yet closed by the receiver
    int Verbunden() const;  // fully connected
private:
    int Zaehle(QAbstractSocket::SocketState zustand) const;
    std::vector<std::unique_ptr<QTcpSocket>> verbindungen_;
};

}  // namespace zarnikel::bench
