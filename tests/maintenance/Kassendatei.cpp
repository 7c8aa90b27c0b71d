/*
 * Builds and inspects SQLite cash-register files for maintenance tests, and runs programs and sets
 * environment variables for them. The local Db wrapper opens a file with a busy timeout, runs
 * statements and returns rows as text, throwing std::runtime_error with the SQL on any error.
 * kassendateiAnlegen creates a WAL-mode file with fixed tables, a user_version and three positions
 * per sale, and verkaeufeAnhaengen continues the sale numbers after the highest one. The reading
 * helpers dump tables, the integrity check or rows per sale; inhaltUnberuehrt reads a copy so the
 * original file and its WAL stay as they were.
 */
#include "Kassendatei.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <sqlite3.h>

#include <stdexcept>

namespace testhilfe {

namespace {

// Owns one connection from construction to destruction, so each helper below opens and closes the
// file exactly once.
struct Db {
    sqlite3* h = nullptr;
    explicit Db(const QString& datei, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
        if (sqlite3_open_v2(QFile::encodeName(datei).constData(), &h, flags, nullptr) != SQLITE_OK)
            throw std::runtime_error("kann nicht öffnen: " + datei.toStdString());
        // Lets a statement wait up to ten seconds for a lock held by another connection or process
        // instead of failing at once with SQLITE_BUSY.
        sqlite3_busy_timeout(h, 10000);
    }
    ~Db() { sqlite3_close_v2(h); }
    void exec(const QString& sql) {
        char* f = nullptr;
        if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &f) != SQLITE_OK) {
            // The message from sqlite3_exec is allocated by SQLite and must be released with
            // sqlite3_free; when it is null the connection's last error text is used instead.
            std::string t = f ? f : sqlite3_errmsg(h);
            sqlite3_free(f);
            throw std::runtime_error(t + " in " + sql.toStdString());
        }
    }
    QList<QStringList> zeilen(const QString& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(h)) + " in " + sql.toStdString());
        QList<QStringList> z;
        int rc;
        // Every column comes back as text; NULL becomes "<null>" so that a NULL and an empty
        // string differ in compared dumps.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList r;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                r << (sqlite3_column_type(st, i) == SQLITE_NULL
                          ? QStringLiteral("<null>")
                          : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
            z << r;
        }
        sqlite3_finalize(st);
        // The loop stops on any code other than SQLITE_ROW, and only SQLITE_DONE counts as
        // success, so an error after some rows throws rather than returning a partial result.
        if (rc != SQLITE_DONE)
            throw std::runtime_error(std::string(sqlite3_errmsg(h)) + " in " + sql.toStdString());
        return z;
    }
};

// Writes three positions for sale nr; for nr 2 the article codes are (2*7+1)%500 = 15, 16 and 17,
// giving 'A15' to 'A17', with amounts 2.5, 3.5 and 4.5.
void verkaufEinfuegen(Db& db, int nr) {
    for (int p = 1; p <= 3; ++p)
        db.exec(
            QStringLiteral("INSERT INTO Barverkaeufe(Barverkauf_nr, Position, Artikel, Bezeichnung, Menge, "
                           "Betrag, Datum) VALUES(%1, %2, 'A%3', 'Artikel Nummer %3 mit etwas Text', 1, %4, "
                           "'2025-01-07T12:00:00')")
                .arg(nr)
                .arg(p)
                .arg((nr * 7 + p) % 500)
                .arg(1.5 + p));
}

} // namespace

void kassendateiAnlegen(const QString& datei, int verkaeufe, int userVersion) {
    Db db(datei);
    // WAL mode lets readers work while another connection writes, and leaves -wal and -shm files
    // next to the database while connections are open.
    db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    db.exec(QStringLiteral(
        "CREATE TABLE Barverkaeufe(ID_Barverkaufspositionen INTEGER PRIMARY KEY, Barverkauf_nr INTEGER, "
        "Position INTEGER, Artikel TEXT, Bezeichnung TEXT, Menge REAL, Betrag REAL, Datum TEXT);"
        "CREATE INDEX ix_bv_nr ON Barverkaeufe(Barverkauf_nr);"
        "CREATE TABLE Artikelstamm(Artikel TEXT PRIMARY KEY, Name_AR TEXT, Preis REAL);"
        "CREATE TABLE Einstellungen(KassenID TEXT, RKSV INTEGER);"
        "CREATE TABLE Protokoll(DatumZeit TEXT, Aufzeichnung TEXT, Benutzer TEXT);"
        "INSERT INTO Einstellungen VALUES('KASSE-1', 0);"
        "INSERT INTO Artikelstamm VALUES('A1', 'Erster Artikel', 2.5), ('A2', 'Zweiter Artikel', 3.75);"
        "INSERT INTO Protokoll VALUES('2025-01-07T08:00:00', 'KASSENSTART', 'Kasse');"));
    db.exec(QStringLiteral("PRAGMA user_version=%1").arg(userVersion));
    // All sales go into one transaction, so a large count is written in one commit and either all
    // of them are stored or none.
    db.exec(QStringLiteral("BEGIN"));
    for (int n = 1; n <= verkaeufe; ++n)
        verkaufEinfuegen(db, n);
    db.exec(QStringLiteral("COMMIT"));
}

void verkaeufeAnhaengen(const QString& datei, int anzahl) {
    // Without the create flag a missing file throws instead of being created empty.
    Db db(datei, SQLITE_OPEN_READWRITE);
    // coalesce turns the NULL max of an empty table into 0, so numbering then starts at 1.
    const int letzte = db.zeilen(QStringLiteral("SELECT coalesce(max(Barverkauf_nr), 0) FROM Barverkaeufe"))
                           .first()
                           .first()
                           .toInt();
    for (int n = 1; n <= anzahl; ++n) {
        // BEGIN IMMEDIATE takes the write lock before inserting, and each sale is its own
        // transaction, so a concurrent reader only ever sees all three positions of a sale or
        // none.
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        verkaufEinfuegen(db, letzte + n);
        db.exec(QStringLiteral("COMMIT"));
    }
}

void ausfuehren(const QString& datei, const QString& sql) {
    Db db(datei);
    db.exec(sql);
}

QString wert(const QString& datei, const QString& sql) {
    Db db(datei, SQLITE_OPEN_READWRITE); // the last connection to close tidies the WAL files away
    const auto z = db.zeilen(sql);
    // Returns the first column of the first row, or an empty string when the query yields no rows.
    return z.isEmpty() ? QString() : z.first().value(0);
}

QString inhalt(const QString& datei) {
    Db db(datei, SQLITE_OPEN_READWRITE); // the last connection to close tidies the WAL files away
    QString text;
    // Tables sorted by name and rows by rowid keep the text stable, so two dumps can be compared
    // directly.
    for (const QStringList& t :
         db.zeilen(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"))) {
        text += QStringLiteral("## ") + t.first() + QLatin1Char('\n');
        for (const QStringList& r :
             db.zeilen(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t.first())))
            text += r.join(QLatin1Char('|')) + QLatin1Char('\n');
    }
    return text;
}

QString inhaltUnberuehrt(const QString& datei) {
    const QString kopie = datei + ".lesekopie";
    // Copies the database and its -wal file, so changes committed to the WAL but not yet
    // checkpointed are part of the dump; stale copies from an earlier run are removed first.
    for (const char* e : {"", "-wal"}) {
        QFile::remove(kopie + e);
        if (QFile::exists(datei + e)) QFile::copy(datei + e, kopie + e);
    }
    const QString text = inhalt(kopie);
    // Removes every side file the connection on the copy may have created.
    for (const char* e : {"", "-wal", "-shm", "-journal"})
        QFile::remove(kopie + e);
    return text;
}

QString integritaet(const QString& datei) {
    Db db(datei, SQLITE_OPEN_READWRITE); // the last connection to close tidies the WAL files away
    QStringList z;
    for (const QStringList& r : db.zeilen(QStringLiteral("PRAGMA integrity_check")))
        z << r.first();
    // A sound file yields the single row "ok"; otherwise the messages are joined with ';'.
    return z.join(QLatin1Char(';'));
}

QMap<int, int> zeilenJeVerkauf(const QString& datei) {
    Db db(datei, SQLITE_OPEN_READWRITE); // the last connection to close tidies the WAL files away
    QMap<int, int> m;
    for (const QStringList& r :
         db.zeilen(QStringLiteral("SELECT Barverkauf_nr, count(*) FROM Barverkaeufe GROUP BY Barverkauf_nr")))
        m.insert(r.at(0).toInt(), r.at(1).toInt());
    return m;
}

QByteArray dateiBytes(const QString& pfad) {
    QFile f(pfad);
    // A missing or unreadable file gives the marker text instead of empty bytes, so it differs
    // from an empty file in comparisons.
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<fehlt>");
    return f.readAll();
}

QStringList eintraege(const QString& ordner) {
    // Hidden and system entries are included so that leftover side files also show up in the
    // listing.
    return QDir(ordner).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

void schreiben(const QString& pfad, const QByteArray& bytes) {
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("kann nicht schreiben: " + pfad.toStdString());
}

// Standard error is merged into the output; -1 means the program did not start within ten seconds
// or did not end normally.
int starten(const QString& programm, const QStringList& argumente, QString* ausgabe,
            const QString& arbeitsordner) {
    QProcess p;
    if (!arbeitsordner.isEmpty()) p.setWorkingDirectory(arbeitsordner);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programm, argumente);
    if (!p.waitForStarted(10000)) return -1;
    p.waitForFinished(120000);
    if (ausgabe) *ausgabe = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The folders come from macros set at build time.
QString testprogramm(const QString& name) {
    return QStringLiteral(ORVENPOS_TESTBIN_DIR "/") + name;
}
QString jetcomp() {
    return QStringLiteral(ORVENPOS_BIN_DIR "/JETCOMP");
}

// Remembers whether the variable existed, so the destructor can remove it instead of leaving it
// set to an empty value.
Umgebung::Umgebung(const char* name, const QByteArray& wert)
    : m_name(name), m_alt(qgetenv(name)), m_hatteWert(qEnvironmentVariableIsSet(name)) {
    qputenv(name, wert);
}

Umgebung::~Umgebung() {
    if (m_hatteWert)
        qputenv(m_name, m_alt);
    else
        qunsetenv(m_name);
}

} // namespace testhilfe
