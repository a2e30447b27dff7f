/*
 * Forwards SQLite's file and system calls to the library's own default layer and steps in at one
 * place, the sync of a write-ahead log. Opening a file puts the real file object right behind ours
 * and notes from the flags whether it is a -wal file. Sync lets the real call finish, then asks
 * the one active TSyncFehler whether to report a failure or to run its hook. The constructor fills
 * in and registers the layer and the destructor takes it away again, so connections opened through
 * it have to be closed first.
 */
#include "schreibfehler.h"

#include <cstring>
#include <stdexcept>

namespace zarnikel::testing {

namespace {

// Our file: SQLite's own one follows it in the same allocation.
struct TDatei {
    // Must stay the first member: SQLite hands back a pointer to it, and the casts below turn that
    // pointer into a TDatei.
    sqlite3_file basis;
    sqlite3_file* echt;
    bool wal;
};

sqlite3_file* Echt(sqlite3_file* f) { return reinterpret_cast<TDatei*>(f)->echt; }

int Schliessen(sqlite3_file* f) { return Echt(f)->pMethods->xClose(Echt(f)); }
int Lesen(sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
    return Echt(f)->pMethods->xRead(Echt(f), p, n, o);
}
int Schreiben(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    return Echt(f)->pMethods->xWrite(Echt(f), p, n, o);
}
int Kuerzen(sqlite3_file* f, sqlite3_int64 n) { return Echt(f)->pMethods->xTruncate(Echt(f), n); }
int Sync(sqlite3_file* f, int flags) {
    // The bytes reach the file first, as with a disk whose flush fails.
    const int rc = Echt(f)->pMethods->xSync(Echt(f), flags);
    TSyncFehler* aktiv = TSyncFehler::Aktiv();
    // A real error passes through uncounted, so the countdown moves only on -wal syncs that
    // succeeded underneath.
    if (rc != SQLITE_OK || !reinterpret_cast<TDatei*>(f)->wal || !aktiv) return rc;
    // Returning here skips the hook, which therefore runs only for syncs that SQLite is told went
    // through.
    if (aktiv->SyncSchlaegtFehl()) return SQLITE_IOERR_FSYNC;
    aktiv->Synchronisiert();
    return rc;
}
int Groesse(sqlite3_file* f, sqlite3_int64* n) { return Echt(f)->pMethods->xFileSize(Echt(f), n); }
int Sperren(sqlite3_file* f, int l) { return Echt(f)->pMethods->xLock(Echt(f), l); }
int Entsperren(sqlite3_file* f, int l) { return Echt(f)->pMethods->xUnlock(Echt(f), l); }
int Reserviert(sqlite3_file* f, int* r) {
    return Echt(f)->pMethods->xCheckReservedLock(Echt(f), r);
}
int Steuern(sqlite3_file* f, int op, void* a) {
    return Echt(f)->pMethods->xFileControl(Echt(f), op, a);
}
int Sektor(sqlite3_file* f) { return Echt(f)->pMethods->xSectorSize(Echt(f)); }
int Geraet(sqlite3_file* f) { return Echt(f)->pMethods->xDeviceCharacteristics(Echt(f)); }
int ShmMap(sqlite3_file* f, int i, int n, int b, void volatile** p) {
    return Echt(f)->pMethods->xShmMap(Echt(f), i, n, b, p);
}
int ShmLock(sqlite3_file* f, int o, int n, int fl) {
    return Echt(f)->pMethods->xShmLock(Echt(f), o, n, fl);
}
void ShmBarrier(sqlite3_file* f) { Echt(f)->pMethods->xShmBarrier(Echt(f)); }
int ShmUnmap(sqlite3_file* f, int d) { return Echt(f)->pMethods->xShmUnmap(Echt(f), d); }
int Holen(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
    return Echt(f)->pMethods->xFetch(Echt(f), o, n, p);
}
int Freigeben(sqlite3_file* f, sqlite3_int64 o, void* p) {
    return Echt(f)->pMethods->xUnfetch(Echt(f), o, p);
}

// Version 3, as the unix layer's; the fetch and shared-memory calls are
// only made when the file beneath has them.
const sqlite3_io_methods kMethoden = {3,          Schliessen, Lesen,   Schreiben,  Kuerzen,
                                      Sync,       Groesse,    Sperren, Entsperren, Reserviert,
                                      Steuern,    Sektor,     Geraet,  ShmMap,     ShmLock,
                                      ShmBarrier, ShmUnmap,   Holen,   Freigeben};

int Oeffnen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* aus) {
    auto* echtVfs = static_cast<sqlite3_vfs*>(vfs->pAppData);
    auto* datei = reinterpret_cast<TDatei*>(f);
    // Stays null until the real open has supplied methods, because SQLite closes a file whose
    // pMethods is set even when the open failed.
    datei->basis.pMethods = nullptr;
    datei->echt = reinterpret_cast<sqlite3_file*>(datei + 1);
    datei->wal = (flags & SQLITE_OPEN_WAL) != 0;
    const int rc = echtVfs->xOpen(echtVfs, name, datei->echt, flags, aus);
    if (datei->echt->pMethods) datei->basis.pMethods = &kMethoden;
    return rc;
}

// The real functions get their own sqlite3_vfs as first argument, not ours, whose pAppData holds
// something else.
sqlite3_vfs* EchtVon(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }
int Loeschen(sqlite3_vfs* v, const char* n, int s) { return EchtVon(v)->xDelete(EchtVon(v), n, s); }
int Zugriff(sqlite3_vfs* v, const char* n, int f, int* r) {
    return EchtVon(v)->xAccess(EchtVon(v), n, f, r);
}
int VollerName(sqlite3_vfs* v, const char* n, int l, char* aus) {
    return EchtVon(v)->xFullPathname(EchtVon(v), n, l, aus);
}
int Zufall(sqlite3_vfs* v, int n, char* aus) { return EchtVon(v)->xRandomness(EchtVon(v), n, aus); }
int Schlafen(sqlite3_vfs* v, int us) { return EchtVon(v)->xSleep(EchtVon(v), us); }
int Zeit(sqlite3_vfs* v, double* t) { return EchtVon(v)->xCurrentTime(EchtVon(v), t); }
int LetzterFehler(sqlite3_vfs* v, int n, char* aus) {
    return EchtVon(v)->xGetLastError(EchtVon(v), n, aus);
}
int Zeit64(sqlite3_vfs* v, sqlite3_int64* t) {
    return EchtVon(v)->xCurrentTimeInt64(EchtVon(v), t);
}

}  // namespace

TSyncFehler::TSyncFehler() {
    if (aktiv_) throw std::logic_error("only one TSyncFehler at a time");
    // Looked up before registering; afterwards the default would be this very layer, and each call
    // would forward to itself.
    echt_ = sqlite3_vfs_find(nullptr);
    // Version 2 brings xCurrentTimeInt64; the system-call members of version 3 stay null and
    // SQLite does not call them.
    vfs_.iVersion = 2;
    // SQLite allocates this many bytes per open file, which is what makes room for the real object
    // behind TDatei.
    vfs_.szOsFile = static_cast<int>(sizeof(TDatei)) + echt_->szOsFile;
    vfs_.mxPathname = echt_->mxPathname;
    vfs_.zName = "zarnikel-syncfehler";
    vfs_.pAppData = echt_;
    vfs_.xOpen = Oeffnen;
    vfs_.xDelete = Loeschen;
    vfs_.xAccess = Zugriff;
    vfs_.xFullPathname = VollerName;
    vfs_.xRandomness = Zufall;
    vfs_.xSleep = Schlafen;
    vfs_.xCurrentTime = Zeit;
    vfs_.xGetLastError = LetzterFehler;
    vfs_.xCurrentTimeInt64 = Zeit64;
    aktiv_ = this;
    sqlite3_vfs_register(&vfs_, 1);
}

TSyncFehler::~TSyncFehler() {
    sqlite3_vfs_unregister(&vfs_);
    aktiv_ = nullptr;
}

// After Scharf(2) the first call counts 2 down to 1 and returns false, the second reaches 0 and
// returns true, and later calls find 0 and return false. The initial -1 means not armed.
bool TSyncFehler::SyncSchlaegtFehl() {
    if (bisFehler_ <= 0) return false;
    if (--bisFehler_ == 0) {
        ausgeloest_ = true;
        return true;
    }
    return false;
}

}  // namespace zarnikel::testing
