#pragma once
#include "data/SqlDialect.h"

#include <QList>
#include <QSqlDatabase>
#include <QAnyStringView>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

namespace data {

class Satz;
struct Anweisung;

// One row of a result, by value: it stays valid whatever the connection does next.
class Zeile {
public:
    Zeile() = default;
    Zeile(std::shared_ptr<const QStringList> spalten, QVariantList werte)
        : m_spalten(std::move(spalten)), m_werte(std::move(werte)) {}
    int anzahl() const { return int(m_werte.size()); }
    const QVariant& operator[](int i) const { return m_werte.at(i); }
    // By column name, ignoring case; an invalid value when the column is not there.
    QVariant wert(QAnyStringView spalte) const;
    const QStringList& spalten() const;
    const QVariantList& werte() const { return m_werte; }

private:
    std::shared_ptr<const QStringList> m_spalten;
    QVariantList m_werte;
};

// Streams a large result row by row. It owns its statement until it is destroyed,
// so the connection may run other statements meanwhile.
class Cursor {
public:
    Cursor(Cursor&&) noexcept;
    Cursor& operator=(Cursor&&) noexcept;
    ~Cursor();
    bool naechste();
    const QVariant& operator[](int i) const;
    Zeile zeile() const;
    // One value of the current row by type, without a QVariant: long lists
    // read faster. A NULL reads as an empty text or zero.
    QVariant wert(int i) const;
    QString text(int i) const;
    // A stored date-time; equal values in a row are converted once.
    QDateTime zeit(int i) const;
    // The text's UTF-8 bytes, valid until the next row.
    QByteArrayView utf8(int i) const;
    double zahl(int i) const;
    qint64 ganz(int i) const;
    bool istNull(int i) const;
    const QStringList& spalten() const;

private:
    friend class Verbindung;
    explicit Cursor(std::unique_ptr<Anweisung> a);
    std::unique_ptr<Anweisung> m_a;
};

// One database connection: SQLite (straight through the library, statements
// prepared once and reused) or PostgreSQL (through Qt's driver). Every
// statement binds its values as parameters; every failure is a DatenbankFehler.
// Date-times are bound and stored in the dialect's one format.
class Verbindung {
public:
    explicit Verbindung(const QString& name);
    ~Verbindung();
    Verbindung(const Verbindung&) = delete;
    Verbindung& operator=(const Verbindung&) = delete;

    // synchronFull: a committed transaction survives a power cut.
    void oeffnenSqlite(const QString& datei, bool synchronFull);
    // "postgresql://user:password@host:port/database"; a Unix socket folder as
    // "?host=/folder". A lost connection is opened again before the next
    // statement outside a transaction.
    void oeffnenPostgres(const QUrl& adresse);
    void schliessen() noexcept;
    bool offen() const;
    const QString& name() const { return m_name; }
    // The Qt connection, for grids and tests.
    QSqlDatabase db() const;
    const SqlDialect& dialekt() const { return *m_dialekt; }
    // The SQLite handle, for what plain statements cannot do (a table read
    // straight from memory); nullptr on PostgreSQL or when closed.
    sqlite3* sqlite() const;

    // A statement without result rows; returns the number of rows it changed.
    int ausfuehren(const QString& sql, const QVariantList& werte = {});
    QList<Zeile> lesen(const QString& sql, const QVariantList& werte = {});
    std::optional<Zeile> ersteZeile(const QString& sql, const QVariantList& werte = {});
    // Hands each row to `zeile` on the statement kept for this text, without
    // copying it: for reads that run on every sale.
    void jedeZeile(const QString& sql, const QVariantList& werte, const std::function<void(const QVariantList&)>& zeile);
    // The first value of the first row; an invalid value when there is no row.
    QVariant wert(const QString& sql, const QVariantList& werte = {});
    Cursor cursor(const QString& sql, const QVariantList& werte = {});
    // Appends a row of the row's table; binds the columns the row sets, by name.
    void einfuegen(const Satz& satz);

    QStringList spalten(const QString& tabelle);
    bool tabelleVorhanden(const QString& tabelle);
    // Prepared statements know the old columns: drop them after a schema change.
    void anweisungenVerwerfen() noexcept;

    // Open transactions on this connection, kept by the transaction guard.
    int transaktionsTiefe() const { return m_tiefe; }
    void tiefeAendern(int um) { m_tiefe += um; }
    // How long a writer waits for another register's write lock before giving up.
    void wartezeitSetzen(int millisekunden);

private:
    template <class F> auto wiederholbar(F&& f) -> decltype(f());
    bool verbindungVerloren() const;
    void wiederverbinden();
    void postgresVerbinden();
    QList<Zeile> lesenEinmal(const QString& sql, const QVariantList& werte);
    std::optional<Zeile> ersteZeileEinmal(const QString& sql, const QVariantList& werte);
    Anweisung& vorbereitet(const QString& sql);
    std::unique_ptr<Anweisung> neu(const QString& sql, bool dauerhaft);

    QString m_name;
    std::unique_ptr<SqlDialect> m_dialekt;
    struct Cache;
    std::unique_ptr<Cache> m_cache;
    int m_tiefe = 0;
    QUrl m_adresse; // PostgreSQL only
};

} // namespace data
