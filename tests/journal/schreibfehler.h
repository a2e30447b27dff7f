#pragma once

#include <sqlite3.h>

#include <atomic>
#include <functional>

namespace zarnikel::testing {

// A file layer over SQLite's own that makes one sync of a -wal file fail
// with an I/O error after the bytes were handed over: a disk that loses the
// answer, not necessarily the data. Registered as the default while it
// lives, so the journal under test uses it without knowing.
class TSyncFehler {
public:
    TSyncFehler();
    ~TSyncFehler();
    TSyncFehler(const TSyncFehler&) = delete;
    TSyncFehler& operator=(const TSyncFehler&) = delete;

    // The `n`-th sync of a -wal file from now on fails, once (1 = the next).
    void Scharf(int n = 1) { bisFehler_ = n; }
    // Whether the armed failure has happened.
    bool Ausgeloest() const { return bisFehler_ == 0 && ausgeloest_; }

    // Called after each sync of a -wal file that went through: the moment
    // a crash would find everything written so far on the disk. It may copy
    // files, but must not open a connection through this layer.
    void NachJedemSync(std::function<void()> tun) { nachSync_ = std::move(tun); }
    void Synchronisiert() const {
        if (nachSync_) nachSync_();
    }

    static TSyncFehler* Aktiv() { return aktiv_; }
    // Called by the layer for each sync of a -wal file: true to fail it.
    bool SyncSchlaegtFehl();

private:
    sqlite3_vfs vfs_{};
    sqlite3_vfs* echt_ = nullptr;
    std::atomic<int> bisFehler_ = -1;
    bool ausgeloest_ = false;
    std::function<void()> nachSync_;
    static inline TSyncFehler* aktiv_ = nullptr;
};

}  // namespace zarnikel::testing
