#include "data/Verbindung.h"

#include "basis/Fehler.h"
#include "data/Satz.h"
#include "data/Schema.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringEncoder>
#include <QUrlQuery>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace data {

namespace {

// A database held by another register gets a clear text of its own; any other
// failure keeps the driver's words and the statement.
basis::DatenbankFehler fehler(const QString& treibertext, bool belegt, const QString& sql) {
    if (belegt)
        return basis::DatenbankFehler(QStringLiteral("Die Datenbank ist gerade durch eine andere Kasse belegt. "
                                                     "Es wurde nichts gespeichert; bitte den Vorgang wiederholen."));
    QString text = treibertext.trimmed();
    if (!sql.isEmpty()) text += QStringLiteral("\n") + sql;
    return basis::DatenbankFehler(text);
}

basis::DatenbankFehler sqliteFehler(sqlite3* h, int rc, const QString& sql) {
    const int grund = rc & 0xFF;
    return fehler(QString::fromUtf8(sqlite3_errmsg(h)), grund == SQLITE_BUSY || grund == SQLITE_LOCKED, sql);
}

basis::DatenbankFehler qtFehler(const QSqlError& e, const QString& sql) {
    const QString code = e.nativeErrorCode();
    // PostgreSQL: lock not available / serialization failure mean "another register was faster".
    const bool belegt = code == QLatin1String("55P03") || code == QLatin1String("40001") ||
                        code == QLatin1String("40P01");
    return fehler(e.text(), belegt, sql);
}

// The server folds unquoted names to lower case: result columns get back the
// spelling of our tables, so a row reads the same on both back-ends.
QString spaltenname(const QString& klein) {
    static const QHash<QString, QString> namen = [] {
        QHash<QString, QString> h;
        for (const QList<Tabelle>& liste : {Schema::haupttabellen(), Schema::lokaltabellen()})
            for (const Tabelle& t : liste)
                for (const Spalte& s : t.spalten) h.insert(s.name.toLower(), s.name);
        return h;
    }();
    return namen.value(klein, klein);
}

PGconn* postgresHandle(const QSqlDatabase& db) {
    if (db.driverName() != QLatin1String("QPSQL") || !db.driver()) return nullptr;
    // The type is named after libpq's struct ("pg_conn*") or its typedef, by compiler.
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || !QByteArray(handle.typeName()).contains("conn*")) return nullptr;
    return *static_cast<PGconn* const*>(handle.data());
}

// The server prepares only row statements; the rest (BEGIN, DDL, SET) runs as sent.
bool vorbereitbar(const QString& sql) {
    const QString w = sql.trimmed().section(QRegularExpression(QStringLiteral("\\s")), 0, 0).toLower();
    return w == QLatin1String("select") || w == QLatin1String("insert") || w == QLatin1String("update") ||
           w == QLatin1String("delete") || w == QLatin1String("with") || w == QLatin1String("values");
}

QString serverName(const QUrl& url) {
    const QString socket = QUrlQuery(url).queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    return socket.isEmpty() ? url.host() : socket;
}

basis::VerbindungVerloren verloren(const QUrl& url, const QString& grund) {
    return basis::VerbindungVerloren(
        QStringLiteral("Keine Verbindung zum Datenbankserver %1 (%2). Es wurde nichts gespeichert; die Kasse verbindet "
                       "sich von selbst wieder, sobald der Server erreichbar ist.")
            .arg(serverName(url), grund.trimmed()),
        serverName(url), grund.trimmed());
}

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    if (db.driverName() != QLatin1String("QSQLITE") || !db.driver()) return nullptr;
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

} // namespace

// A prepared statement on one of the two back-ends.
struct Anweisung {
    QString sql;
    // SQLite
    sqlite3_stmt* st = nullptr;
    std::shared_ptr<const QStringList> spalten;
    // PostgreSQL
    std::optional<QSqlQuery> q;
    bool direkt = false; // sent as text on each run, not prepared
    QVariantList zeile; // current row while stepping
    bool gefuellt = false; // zeile holds the current row
    QList<QByteArray> utf8Puffer; // PostgreSQL: texts handed out as UTF-8
    const SqlDialect* dialekt = nullptr;
    struct Zeitspeicher {
        QByteArray roh;
        QDateTime wert;
        bool null = false, gelesen = false;
    };
    QList<Zeitspeicher> zeiten; // SQLite: the last time read per column
    bool laeuft = false;

    ~Anweisung() {
        if (st) sqlite3_finalize(st);
    }

    void binden(const QVariantList& werte, const SqlDialect& d) {
        zuruecksetzen();
        if (q) {
            for (int i = 0; i < werte.size(); ++i) {
                const QVariant& w = werte.at(i);
                // Flags live in integer columns, as on SQLite.
                if (w.typeId() == QMetaType::Bool) q->bindValue(i, w.toBool() ? 1 : 0);
                else q->bindValue(i, w.typeId() == QMetaType::QDateTime ? d.zeit(w.toDateTime()) : w);
            }
            return;
        }
        for (int i = 0; i < werte.size(); ++i) {
            const QVariant& w = werte.at(i);
            const int n = i + 1;
            int rc = SQLITE_OK;
            // A sale writes hundreds of values: the common types are read in place, without copies.
            switch (w.typeId()) {
            case QMetaType::UnknownType:
            case QMetaType::Nullptr: rc = sqlite3_bind_null(st, n); break;
            case QMetaType::QString: rc = textBinden(n, *static_cast<const QString*>(w.constData())); break;
            case QMetaType::Double: rc = sqlite3_bind_double(st, n, *static_cast<const double*>(w.constData())); break;
            case QMetaType::Int: rc = sqlite3_bind_int(st, n, *static_cast<const int*>(w.constData())); break;
            case QMetaType::LongLong:
                rc = sqlite3_bind_int64(st, n, *static_cast<const qlonglong*>(w.constData()));
                break;
            case QMetaType::Bool:
            case QMetaType::UInt:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
            case QMetaType::ULongLong: rc = sqlite3_bind_int64(st, n, w.toLongLong()); break;
            case QMetaType::Float: rc = sqlite3_bind_double(st, n, w.toDouble()); break;
            case QMetaType::QByteArray: {
                const QByteArray& b = *static_cast<const QByteArray*>(w.constData());
                rc = sqlite3_bind_blob(st, n, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDateTime: {
                rc = textBinden(n, d.zeit(*static_cast<const QDateTime*>(w.constData())).toString());
                break;
            }
            default: rc = textBinden(n, w.toString());
            }
            if (rc != SQLITE_OK) throw sqliteFehler(sqlite3_db_handle(st), rc, sql);
        }
    }

    // The database keeps UTF-8: hand it UTF-8, so SQLite need not convert.
    // Short texts (most of them) are encoded on the stack.
    int textBinden(int n, const QString& t) {
        if (t.size() <= 64) {
            char puffer[64 * 3];
            char* ende = QStringEncoder(QStringEncoder::Utf8).appendToBuffer(puffer, t);
            return sqlite3_bind_text(st, n, puffer, int(ende - puffer), SQLITE_TRANSIENT);
        }
        const QByteArray u = t.toUtf8();
        return sqlite3_bind_text(st, n, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }

    // Runs the statement; for a query, naechste() then walks the rows.
    void starten() {
        if (q) {
            if (!(direkt ? q->exec(sql) : q->exec())) throw qtFehler(q->lastError(), sql);
            if (!spalten) {
                QStringList namen;
                const QSqlRecord r = q->record();
                for (int i = 0; i < r.count(); ++i) namen << spaltenname(r.fieldName(i));
                spalten = std::make_shared<const QStringList>(namen);
            }
        }
        laeuft = true;
    }

    bool naechste() {
        if (!schritt()) return false;
        fuellen();
        return true;
    }

    // Steps to the next row; on SQLite its values stay in the statement until
    // asked for, by column and type or as a whole row (fuellen).
    bool schritt() {
        if (q) {
            if (!q->next()) return false;
            const int n = int(spalten->size());
            zeile.resize(n);
            for (int i = 0; i < n; ++i) zeile[i] = q->value(i);
            gefuellt = true;
            return true;
        }
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) return false;
        if (rc != SQLITE_ROW) {
            const auto f = sqliteFehler(sqlite3_db_handle(st), rc, sql);
            zuruecksetzen();
            throw f;
        }
        gefuellt = false;
        return true;
    }

    void fuellen() {
        if (gefuellt) return;
        const int n = sqlite3_column_count(st);
        zeile.resize(n);
        for (int i = 0; i < n; ++i) zeile[i] = wert(i);
        gefuellt = true;
    }

    QVariant wert(int i) const {
        if (q) return zeile.at(i);
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, i)));
        case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, i));
        case SQLITE_NULL: return QVariant();
        case SQLITE_BLOB: {
            const auto* b = static_cast<const char*>(sqlite3_column_blob(st, i)); // before its size
            return QByteArray(b, sqlite3_column_bytes(st, i));
        }
        default: return text(i);
        }
    }

    QString text(int i) const {
        if (q) return zeile.at(i).toString();
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i)); // before its size
        return QString::fromUtf8(t, sqlite3_column_bytes(st, i));
    }
    QByteArrayView utf8(int i) {
        if (q) {
            if (utf8Puffer.size() <= i) utf8Puffer.resize(i + 1);
            return utf8Puffer[i] = zeile.at(i).toString().toUtf8();
        }
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i)); // before its size
        return QByteArrayView(t, sqlite3_column_bytes(st, i));
    }
    // Rows of a list often share their time (a receipt's positions): each
    // distinct stored value is converted once.
    QDateTime zeit(int i) {
        if (q) return dialekt->zeitLesen(zeile.at(i));
        if (zeiten.size() <= i) zeiten.resize(i + 1);
        Zeitspeicher& z = zeiten[i];
        const bool null = sqlite3_column_type(st, i) == SQLITE_NULL;
        const QByteArrayView roh = null ? QByteArrayView() : utf8(i);
        if (!z.gelesen || null != z.null || roh != z.roh) {
            z.roh = roh.toByteArray();
            z.null = null;
            z.wert = dialekt->zeitLesen(wert(i));
            z.gelesen = true;
        }
        return z.wert;
    }
    double zahl(int i) const { return q ? zeile.at(i).toDouble() : sqlite3_column_double(st, i); }
    qint64 ganz(int i) const { return q ? zeile.at(i).toLongLong() : sqlite3_column_int64(st, i); }
    bool istNull(int i) const { return q ? zeile.at(i).isNull() : sqlite3_column_type(st, i) == SQLITE_NULL; }

    // A statement without rows: runs it to the end; returns the changed rows.
    int bisZumEnde() {
        if (q) {
            starten();
            const int n = q->numRowsAffected();
            q->finish();
            laeuft = false;
            return n < 0 ? 0 : n;
        }
        laeuft = true;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            const auto f = sqliteFehler(sqlite3_db_handle(st), rc, sql);
            zuruecksetzen();
            throw f;
        }
        const int n = sqlite3_changes(sqlite3_db_handle(st));
        zuruecksetzen();
        return n;
    }

    void zuruecksetzen() noexcept {
        if (!laeuft) return;
        laeuft = false;
        if (q) q->finish();
        else sqlite3_reset(st); // every run binds all its values anew
    }
};

struct Verbindung::Cache {
    QHash<QString, std::shared_ptr<Anweisung>> anweisungen;
    QHash<QByteArray, QString> einfuegen; // table and column mask → insert statement
};

QVariant Zeile::wert(QAnyStringView spalte) const {
    if (!m_spalten) return {};
    for (int i = 0; i < m_spalten->size(); ++i)
        if (QAnyStringView::compare(spalte, m_spalten->at(i), Qt::CaseInsensitive) == 0) return m_werte.at(i);
    return {};
}

const QStringList& Zeile::spalten() const {
    static const QStringList leer;
    return m_spalten ? *m_spalten : leer;
}

Cursor::Cursor(std::unique_ptr<Anweisung> a) : m_a(std::move(a)) {}
Cursor::Cursor(Cursor&&) noexcept = default;
Cursor& Cursor::operator=(Cursor&&) noexcept = default;
Cursor::~Cursor() = default;
bool Cursor::naechste() { return m_a->schritt(); }
const QVariant& Cursor::operator[](int i) const {
    m_a->fuellen();
    return m_a->zeile.at(i);
}
Zeile Cursor::zeile() const {
    m_a->fuellen();
    return Zeile(m_a->spalten, m_a->zeile);
}
QVariant Cursor::wert(int i) const { return m_a->wert(i); }
QString Cursor::text(int i) const { return m_a->text(i); }
QDateTime Cursor::zeit(int i) const { return m_a->zeit(i); }
QByteArrayView Cursor::utf8(int i) const { return m_a->utf8(i); }
double Cursor::zahl(int i) const { return m_a->zahl(i); }
qint64 Cursor::ganz(int i) const { return m_a->ganz(i); }
bool Cursor::istNull(int i) const { return m_a->istNull(i); }
const QStringList& Cursor::spalten() const { return *m_a->spalten; }

Verbindung::Verbindung(const QString& name)
    : m_name(name), m_dialekt(SqlDialect::fuer(QStringLiteral("QSQLITE"))), m_cache(std::make_unique<Cache>()) {}

Verbindung::~Verbindung() { schliessen(); }

void Verbindung::oeffnenSqlite(const QString& datei, bool synchronFull) {
    schliessen();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(datei);
    // Another register may hold the write lock for a moment: wait, don't fail.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
    if (!db.open()) {
        const auto f = qtFehler(db.lastError(), QString());
        schliessen();
        throw f;
    }
    m_dialekt = SqlDialect::fuer(QStringLiteral("QSQLITE"));
    try {
        // SQLite opens lazily: a file that is no database shows here.
        ausfuehren(QStringLiteral("PRAGMA journal_mode=WAL"));
        ausfuehren(synchronFull ? QStringLiteral("PRAGMA synchronous=FULL") : QStringLiteral("PRAGMA synchronous=NORMAL"));
        // Lists over a month read tens of megabytes: straight from the file's pages rather
        // than copied through a small cache. (WAL already needs a local file system.)
        ausfuehren(QStringLiteral("PRAGMA mmap_size=1073741824"));
    } catch (...) {
        schliessen();
        throw;
    }
}

void Verbindung::oeffnenPostgres(const QUrl& url) {
    schliessen();
    if (!url.isValid() || url.path().size() < 2)
        throw basis::DatenbankFehler(QStringLiteral("Ungültige Datenbankadresse: ") + url.toString(QUrl::RemovePassword));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    if (!db.isValid()) {
        schliessen();
        throw basis::DatenbankFehler(QStringLiteral("PostgreSQL-Treiber (QPSQL) ist nicht installiert."));
    }
    m_adresse = url;
    db.setHostName(serverName(url));
    db.setPort(url.port(5432));
    db.setUserName(url.userName());
    db.setPassword(url.password());
    db.setDatabaseName(url.path().mid(1));
    // A server that does not answer is said within seconds, not after the system's TCP timeout.
    db.setConnectOptions(QStringLiteral("connect_timeout=5"));
    m_dialekt = SqlDialect::fuer(QStringLiteral("QPSQL"));
    try {
        postgresVerbinden();
    } catch (...) {
        schliessen();
        throw;
    }
}

void Verbindung::postgresVerbinden() {
    QSqlDatabase d = db();
    if (!d.open()) {
        const QString grund = d.lastError().text();
        d.close();
        throw verloren(m_adresse, grund);
    }
    // As long as SQLite's busy timeout: a register waits for another's completion, not forever.
    QSqlQuery q(d);
    if (!q.exec(QStringLiteral("SET lock_timeout = 15000")) || !q.exec(QStringLiteral("SET client_min_messages = error")))
        throw qtFehler(q.lastError(), q.lastQuery());
}

bool Verbindung::verbindungVerloren() const {
    if (m_adresse.isEmpty()) return false;
    const QSqlDatabase d = db();
    if (!d.isOpen()) return true;
    PGconn* c = postgresHandle(d);
    return !c || PQstatus(c) == CONNECTION_BAD;
}

void Verbindung::wiederverbinden() {
    // Statements prepared on the old session are gone with it.
    anweisungenVerwerfen();
    m_tiefe = 0;
    db().close();
    postgresVerbinden();
}

// A statement outside a transaction is run once more on a new session when the
// old one was lost (a server restart); inside one, the whole transaction is lost
// and the caller's rollback stands.
template <class F> auto Verbindung::wiederholbar(F&& f) -> decltype(f()) {
    if (m_adresse.isEmpty()) return f();
    const bool frei = m_tiefe == 0;
    if (frei && verbindungVerloren()) wiederverbinden();
    try {
        return f();
    } catch (const basis::DatenbankFehler& fehler) {
        if (!verbindungVerloren()) throw;
        if (!frei) throw verloren(m_adresse, fehler.text().section(QLatin1Char('\n'), 0, 0));
        wiederverbinden();
        return f();
    }
}

void Verbindung::schliessen() noexcept {
    anweisungenVerwerfen();
    m_tiefe = 0;
    m_adresse.clear();
    if (!QSqlDatabase::contains(m_name)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool Verbindung::offen() const {
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Verbindung::db() const { return QSqlDatabase::database(m_name, false); }

sqlite3* Verbindung::sqlite() const { return offen() ? sqliteHandle(db()) : nullptr; }

void Verbindung::anweisungenVerwerfen() noexcept {
    m_cache->anweisungen.clear();
    m_cache->einfuegen.clear();
}

std::unique_ptr<Anweisung> Verbindung::neu(const QString& sql, bool dauerhaft) {
    if (!offen()) throw basis::DatenbankFehler(QStringLiteral("Keine Verbindung zur Datenbank.\n") + sql);
    auto a = std::make_unique<Anweisung>();
    a->sql = sql;
    const QSqlDatabase d = db();
    if (sqlite3* h = sqliteHandle(d)) {
        const int rc = sqlite3_prepare16_v3(h, sql.utf16(), int(sql.size() * 2), dauerhaft ? SQLITE_PREPARE_PERSISTENT : 0,
                                            &a->st, nullptr);
        if (rc != SQLITE_OK) throw sqliteFehler(h, rc, sql);
        QStringList namen;
        for (int i = 0; i < sqlite3_column_count(a->st); ++i)
            namen << QString(reinterpret_cast<const QChar*>(sqlite3_column_name16(a->st, i)));
        a->spalten = std::make_shared<const QStringList>(namen);
        return a;
    }
    a->q.emplace(d);
    // Results are read whole: the driver's row-by-row mode would be cut off by
    // the next statement on the connection, and cursors run statements meanwhile.
    a->q->setForwardOnly(false);
    a->direkt = !vorbereitbar(sql);
    if (!a->direkt && !a->q->prepare(sql)) throw qtFehler(a->q->lastError(), sql);
    return a;
}

Anweisung& Verbindung::vorbereitet(const QString& sql) {
    auto it = m_cache->anweisungen.find(sql);
    if (it == m_cache->anweisungen.end()) it = m_cache->anweisungen.insert(sql, std::shared_ptr<Anweisung>(neu(sql, true)));
    return **it;
}

int Verbindung::ausfuehren(const QString& sql, const QVariantList& werte) {
    return wiederholbar([&] {
        Anweisung& a = vorbereitet(sql);
        a.binden(werte, *m_dialekt);
        return a.bisZumEnde();
    });
}

QList<Zeile> Verbindung::lesen(const QString& sql, const QVariantList& werte) {
    return wiederholbar([&] { return lesenEinmal(sql, werte); });
}

QList<Zeile> Verbindung::lesenEinmal(const QString& sql, const QVariantList& werte) {
    Anweisung& a = vorbereitet(sql);
    a.binden(werte, *m_dialekt);
    a.starten();
    QList<Zeile> zeilen;
    try {
        // The row is handed over whole; the next step fills a new one.
        while (a.naechste()) zeilen << Zeile(a.spalten, std::exchange(a.zeile, {}));
    } catch (...) {
        a.zuruecksetzen();
        throw;
    }
    a.zuruecksetzen();
    return zeilen;
}

void Verbindung::jedeZeile(const QString& sql, const QVariantList& werte,
                           const std::function<void(const QVariantList&)>& zeile) {
    // A server's result arrives whole before the first row is handed out, so a
    // retry after a lost session never hands a row twice.
    wiederholbar([&] {
        Anweisung& a = vorbereitet(sql);
        a.binden(werte, *m_dialekt);
        a.starten();
        try {
            while (a.naechste()) zeile(a.zeile);
        } catch (...) {
            a.zuruecksetzen();
            throw;
        }
        a.zuruecksetzen();
    });
}

std::optional<Zeile> Verbindung::ersteZeile(const QString& sql, const QVariantList& werte) {
    return wiederholbar([&] { return ersteZeileEinmal(sql, werte); });
}

std::optional<Zeile> Verbindung::ersteZeileEinmal(const QString& sql, const QVariantList& werte) {
    Anweisung& a = vorbereitet(sql);
    a.binden(werte, *m_dialekt);
    a.starten();
    std::optional<Zeile> z;
    try {
        if (a.naechste()) z = Zeile(a.spalten, a.zeile);
    } catch (...) {
        a.zuruecksetzen();
        throw;
    }
    a.zuruecksetzen();
    return z;
}

QVariant Verbindung::wert(const QString& sql, const QVariantList& werte) {
    const std::optional<Zeile> z = ersteZeile(sql, werte);
    return z && z->anzahl() > 0 ? (*z)[0] : QVariant();
}

Cursor Verbindung::cursor(const QString& sql, const QVariantList& werte) {
    return wiederholbar([&] {
        std::unique_ptr<Anweisung> a = neu(sql, false);
        a->binden(werte, *m_dialekt);
        a->starten();
        a->dialekt = m_dialekt.get();
        return Cursor(std::move(a));
    });
}

void Verbindung::einfuegen(const Satz& satz) {
    const Tabellenschema& schema = satz.schema();
    const QByteArray schluessel = schema.name().toUtf8() + '\0' + satz.maske();
    auto it = m_cache->einfuegen.find(schluessel);
    if (it == m_cache->einfuegen.end()) {
        QStringList spalten, platz;
        for (int i = 0; i < schema.anzahl(); ++i)
            if (satz.gesetzt(i)) spalten << schema.spalten().at(i), platz << QStringLiteral("?");
        const QString sql = QStringLiteral("insert into %1 (%2) values (%3)")
                                .arg(schema.name(), spalten.join(QStringLiteral(", ")), platz.join(QStringLiteral(", ")));
        it = m_cache->einfuegen.insert(schluessel, sql);
    }
    QVariantList werte;
    werte.reserve(schema.anzahl());
    for (int i = 0; i < schema.anzahl(); ++i)
        if (satz.gesetzt(i)) werte << satz.wert(i);
    ausfuehren(*it, werte);
}

QStringList Verbindung::spalten(const QString& tabelle) {
    QStringList namen = m_dialekt->spalten(db(), tabelle);
    if (!m_adresse.isEmpty())
        for (QString& n : namen) n = spaltenname(n);
    return namen;
}

bool Verbindung::tabelleVorhanden(const QString& tabelle) { return !spalten(tabelle).isEmpty(); }

void Verbindung::wartezeitSetzen(int millisekunden) {
    if (sqlite3* h = sqliteHandle(db())) sqlite3_busy_timeout(h, millisekunden);
    else if (!m_adresse.isEmpty()) ausfuehren(QStringLiteral("SET lock_timeout = %1").arg(millisekunden));
}

} // namespace data
