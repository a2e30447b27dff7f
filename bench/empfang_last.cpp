#include "empfang_last.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>

namespace zarnikel::bench {

void Warten(const std::function<bool()>& bis, int ms) {
    QElapsedTimer uhr;
    uhr.start();
    while (!bis() && uhr.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

qint64 Zahl(const QString& datei, const char* sql) {
    sqlite3* db = nullptr;
    qint64 n = -1;
    if (sqlite3_open_v2(datei.toUtf8(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return n;
}

QByteArray Anfrage(int geraet, int winkel, const char* dichte, int intervall,
                   const QByteArray& token) {
    const QByteArray json = R"({"name":"Last )" + QByteArray::number(geraet) + R"(","ID":)" +
                            QByteArray::number(geraet) + R"(,"angle":)" +
                            QByteArray::number(winkel) +
                            R"(,"temperature":19.5,"battery":3.9,"gravity":)" + dichte +
                            R"(,"interval":)" + QByteArray::number(intervall) +
                            (token.isEmpty() ? QByteArray() : ",\"token\":\"" + token + "\"") + "}";
    return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
           QByteArray::number(json.size()) + "\r\n\r\n" + json;
}

TLastGeraet::TLastGeraet(int id, quint16 port, const bool& laufen,
                         std::function<QByteArray(int, int)> anfrage,
                         std::function<int(TAntwort)> pause, QHostAddress von)
    : id_(id),
      port_(port),
      laufen_(laufen),
      anfrage_(std::move(anfrage)),
      pause_(std::move(pause)),
      von_(std::move(von)) {}

void TLastGeraet::Senden() {
    if (!laufen_) {
        Fertig = true;
        return;
    }
    auto* s = new QTcpSocket(this);
    auto antwort = std::make_shared<QByteArray>();
    auto uhr = std::make_shared<QElapsedTimer>();
    uhr->start();
    if (von_ != QHostAddress(QHostAddress::LocalHost))
        s->bind(von_, 0, QAbstractSocket::DontShareAddress);
    connect(s, &QTcpSocket::connected, s, [this, s] { s->write(anfrage_(id_, Bestaetigt)); });
    connect(s, &QTcpSocket::readyRead, s, [s, antwort] { *antwort += s->readAll(); });
    connect(s, &QTcpSocket::disconnected, this, [this, s, antwort, uhr] {
        *antwort += s->readAll();
        s->deleteLater();
        TAntwort art = TAntwort::Fehler;
        if (antwort->startsWith("HTTP/1.1 200")) {
            ++Bestaetigt;
            DauerMs.push_back(uhr->nsecsElapsed() / 1e6);
            art = TAntwort::Bestaetigt;
        } else if (antwort->startsWith("HTTP/1.1 429")) {
            ++ZuFrueh;
            art = TAntwort::ZuFrueh;
        } else {
            ++Fehler;
        }
        const int pause = pause_(art);
        if (pause == 0)
            Senden();
        else
            QTimer::singleShot(pause, Qt::PreciseTimer, this, [this] { Senden(); });
    });
    s->connectToHost(QHostAddress::LocalHost, port_);
}

TDraengler::TDraengler(const QHostAddress& von, quint16 port, int anzahl, QByteArray anfrage,
                       const bool& laufen)
    : von_(von), port_(port), anfrage_(std::move(anfrage)), laufen_(laufen) {
    for (int i = 0; i < anzahl; ++i) Oeffnen(i);
}

void TDraengler::Oeffnen(int i) {
    if (!laufen_) return;
    auto* s = new QTcpSocket(this);
    ++offen_;
    auto antwort = std::make_shared<QByteArray>();
    auto fertig = std::make_shared<bool>(false);
    s->bind(von_, 0, QAbstractSocket::DontShareAddress);
    connect(s, &QTcpSocket::connected, s, [this, s, i] {
        ++Verbunden;
        if (i % 2 == 0) s->write(anfrage_);
    });
    connect(s, &QTcpSocket::readyRead, s, [s, antwort] { *antwort += s->readAll(); });
    connect(s, &QTcpSocket::stateChanged, this,
            [this, s, i, antwort, fertig](QAbstractSocket::SocketState zustand) {
                if (zustand != QAbstractSocket::UnconnectedState || *fertig) return;
                *fertig = true;
                *antwort += s->readAll();
                if (antwort->startsWith("HTTP/1.1 200"))
                    ++Angenommen;
                else if (antwort->startsWith("HTTP/1.1 401") || antwort->startsWith("HTTP/1.1 429"))
                    ++Abgewiesen;
                else
                    ++OhneAntwort;
                --offen_;
                s->deleteLater();
                QTimer::singleShot(20, this, [this, i] { Oeffnen(i); });
            });
    s->connectToHost(QHostAddress::LocalHost, port_);
}

TRuhende::TRuhende(int anzahl, quint16 port, int hosts) {
    for (int i = 0; i < anzahl; ++i) {
        verbindungen_.push_back(std::make_unique<QTcpSocket>());
        if (hosts > 1)
            verbindungen_.back()->bind(QHostAddress(quint32(0x7f00000a + i % hosts)), 0,
                                       QAbstractSocket::DontShareAddress);
        verbindungen_.back()->connectToHost(QHostAddress::LocalHost, port);
        if (i % 20 == 19) Warten([] { return false; }, 10);
    }
}

int TRuhende::Zaehle(QAbstractSocket::SocketState zustand) const {
    return int(std::count_if(verbindungen_.begin(), verbindungen_.end(),
                             [&](const auto& s) { return s->state() == zustand; }));
}

int TRuhende::Offen() const {
    return int(verbindungen_.size()) - Zaehle(QAbstractSocket::UnconnectedState);
}

int TRuhende::Verbunden() const { return Zaehle(QAbstractSocket::ConnectedState); }

}  // namespace zarnikel::bench
