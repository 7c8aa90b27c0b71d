// JETCOMP: compacts a register database into a new file. Our own program in the
// place of the Jet compaction tool, with the command line the register uses:
//   JETCOMP [-v3] -src:"<file>" -w"<password>" -dest:"<file>"
// Exit codes and the test switch: README.md.
#include "Befehlszeile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

enum Code { Ok = 0, Befehlszeile = 1, QuelleFehlt = 2, ZielUnmoeglich = 3, Verdichtung = 4, Pruefung = 5 };

void melden(const QString& text) {
    std::fprintf(stderr, "JETCOMP: %s\n", qPrintable(text));
}

// Test switch: JETCOMP_FEHLER, else the first line of JETCOMP_CONTROL.TXT beside
// the source. "v3" fails runs with -v3, "immer" fails every run; ":<code>" picks the exit code.
int erzwungenerFehler(const Auftrag& a) {
    QString schalter = QString::fromLocal8Bit(qgetenv("JETCOMP_FEHLER")).trimmed();
    if (schalter.isEmpty()) {
        QFile f(QFileInfo(a.quelle).dir().filePath(QStringLiteral("JETCOMP_CONTROL.TXT")));
        if (f.open(QIODevice::ReadOnly)) schalter = QString::fromUtf8(f.readLine()).trimmed();
    }
    if (schalter.isEmpty()) return Ok;
    const QString art = schalter.section(QLatin1Char(':'), 0, 0).toLower();
    bool zahl = false;
    int code = schalter.section(QLatin1Char(':'), 1).toInt(&zahl);
    if (!zahl || code == 0) code = Verdichtung;
    if (art == QLatin1String("immer") || (art == QLatin1String("v3") && a.v3)) return code;
    return Ok;
}

struct Db {
    sqlite3* h = nullptr;
    ~Db() { sqlite3_close_v2(h); }
    bool oeffnen(const QString& datei, int flags) {
        sqlite3_close_v2(h);
        h = nullptr;
        return sqlite3_open_v2(QFile::encodeName(datei).constData(), &h, flags, nullptr) == SQLITE_OK;
    }
    QString fehler() const { return QString::fromUtf8(sqlite3_errmsg(h)); }
    // First column of every row; false on any error.
    bool spalte(const QString& sql, QStringList* werte, const QString& bind = QString()) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) return false;
        const QByteArray b = bind.toUtf8();
        if (!bind.isNull()) sqlite3_bind_text(st, 1, b.constData(), -1, SQLITE_STATIC);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (werte) *werte << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return rc == SQLITE_DONE;
    }
};

QString zeilenzahlen(Db& db, bool* ok) {
    QStringList tabellen, zahlen;
    *ok = db.spalte(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
                    &tabellen);
    for (const QString& t : tabellen) {
        QStringList n;
        QString name = t;
        name.replace(QLatin1Char('"'), QLatin1String("\"\""));
        *ok = *ok && db.spalte(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(name), &n);
        zahlen << t + QLatin1Char('=') + n.value(0);
    }
    return zahlen.join(QLatin1Char(','));
}

void entfernen(const QString& datei) {
    for (const char* e : {"", "-journal", "-wal", "-shm"})
        QFile::remove(datei + QLatin1String(e));
}

int verdichten(const Auftrag& a) {
    const QFileInfo quelle(a.quelle);
    if (!quelle.isFile() || !quelle.isReadable()) {
        melden(QStringLiteral("Quelle %1 nicht vorhanden oder nicht lesbar").arg(a.quelle));
        return QuelleFehlt;
    }
    const QFileInfo ziel(a.ziel);
    if (ziel.exists() || ziel.isSymLink()) {
        melden(QStringLiteral("Ziel %1 ist schon vorhanden").arg(a.ziel));
        return ZielUnmoeglich;
    }
    const QFileInfo zielordner(ziel.absolutePath());
    if (!zielordner.isDir() || !zielordner.isWritable()) {
        melden(QStringLiteral("Ziel %1 kann nicht angelegt werden").arg(a.ziel));
        return ZielUnmoeglich;
    }

    Db src;
    bool schreibbar = src.oeffnen(a.quelle, SQLITE_OPEN_READWRITE);
    if (!schreibbar && !src.oeffnen(a.quelle, SQLITE_OPEN_READONLY)) {
        melden(QStringLiteral("Quelle %1: %2").arg(a.quelle, src.fehler()));
        return QuelleFehlt;
    }
    sqlite3_busy_timeout(src.h, 10000);
    if (!src.spalte(QStringLiteral("SELECT count(*) FROM sqlite_master"), nullptr)) {
        melden(QStringLiteral("Quelle %1: %2").arg(a.quelle, src.fehler()));
        return QuelleFehlt;
    }
    // Fold the WAL into the file, so the source stands alone once we are done.
    if (schreibbar) src.spalte(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), nullptr);

    if (!src.spalte(QStringLiteral("VACUUM INTO ?1"), nullptr, a.ziel)) {
        melden(QStringLiteral("Verdichten fehlgeschlagen: ") + src.fehler());
        entfernen(a.ziel);
        return Verdichtung;
    }

    bool okQuelle = false, okZiel = false;
    const QString erwartet = zeilenzahlen(src, &okQuelle);
    Db dest;
    QStringList pruefung;
    const bool offen = dest.oeffnen(a.ziel, SQLITE_OPEN_READONLY);
    const bool geprueft = offen && dest.spalte(QStringLiteral("PRAGMA integrity_check"), &pruefung);
    const QString erhalten = offen ? zeilenzahlen(dest, &okZiel) : QString();
    sqlite3_close_v2(dest.h);
    dest.h = nullptr;
    if (!geprueft || pruefung != QStringList{QStringLiteral("ok")} || !okQuelle || !okZiel ||
        erwartet != erhalten) {
        melden(QStringLiteral("Prüfung des Ergebnisses fehlgeschlagen: %1")
                   .arg(pruefung.join(QLatin1Char(' '))));
        entfernen(a.ziel);
        return Pruefung;
    }
    const int fd = ::open(QFile::encodeName(a.ziel).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return Ok;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString fehler;
    const auto auftrag = befehlszeileLesen(app.arguments().mid(1), &fehler);
    if (!auftrag) {
        melden(fehler);
        melden(QStringLiteral("Aufruf: JETCOMP [-v3] -src:\"<Datei>\" -w\"<Passwort>\" -dest:\"<Datei>\""));
        return Befehlszeile;
    }
    if (const int code = erzwungenerFehler(*auftrag)) {
        melden(QStringLiteral("Fehler erzwungen (Testschalter), Code %1").arg(code));
        return code;
    }
    return verdichten(*auftrag);
}
