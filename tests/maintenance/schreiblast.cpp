// A register completing sales while the tests back the database up.
//   schreiblast DB STOPDATEI        sales of three rows, one transaction each, until
//                                   STOPDATEI exists (at most 60 s); prints each committed number
//   schreiblast DB - absturz N      N sales, then ends without closing the database,
//                                   so the rows stay in the WAL as after a power cut
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool ausfuehren(sqlite3* db, const std::string& sql) {
    char* f = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &f) == SQLITE_OK) return true;
    std::fprintf(stderr, "schreiblast: %s (%s)\n", f ? f : sqlite3_errmsg(db), sql.c_str());
    sqlite3_free(f);
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "schreiblast DB STOPDATEI | schreiblast DB - absturz N\n");
        return 2;
    }
    const bool absturz = argc >= 5 && std::strcmp(argv[3], "absturz") == 0;
    const long grenze = absturz ? std::atol(argv[4]) : 1000000;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 3;
    sqlite3_busy_timeout(db, 10000);
    if (!ausfuehren(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL")) return 3;
    if (absturz && !ausfuehren(db, "PRAGMA wal_autocheckpoint=0")) return 3;

    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT coalesce(max(Barverkauf_nr), 0) FROM Barverkaeufe", -1, &st, nullptr);
    long nr = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);

    const auto start = std::chrono::steady_clock::now();
    for (long n = 0; n < grenze; ++n) {
        struct stat s;
        if (!absturz && stat(argv[2], &s) == 0) break;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) break;
        ++nr;
        std::string sql = "BEGIN IMMEDIATE;";
        for (int p = 1; p <= 3; ++p)
            sql += "INSERT INTO Barverkaeufe(Barverkauf_nr, Position, Artikel, Bezeichnung, Menge, Betrag, "
                   "Datum) "
                   "VALUES(" +
                   std::to_string(nr) + "," + std::to_string(p) +
                   ",'L1','Verkauf waehrend der Sicherung',1,2.5,'2025-01-07T12:00:00');";
        sql += "COMMIT;";
        if (!ausfuehren(db, sql)) return 4;
        std::printf("%ld\n", nr);
        std::fflush(stdout);
    }
    if (absturz) _exit(0); // no close: the WAL keeps the sales
    sqlite3_close(db);
    return 0;
}
