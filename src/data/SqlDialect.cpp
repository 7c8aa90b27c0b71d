/*
 * Collects the few SQL differences between SQLite and PostgreSQL behind one interface, chosen once
 * per driver name by fuer. SQLite keeps date-times as fixed-width text that it writes and reads by
 * hand, falling back to Qt's parsers for other spellings. PostgreSQL hands QDateTime values to the
 * driver unchanged. typ maps the column kinds to type names both servers accept and asks the
 * dialect only for the date-time type. Nullzeit supplies the constant stored where a row has no
 * date.
 */
#include "data/SqlDialect.h"

#include <QSqlRecord>
#include <cstdio>

namespace data {

namespace {
const QString kZeitformat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

class SqliteDialect : public SqlDialect {
public:
    QString name() const override { return QStringLiteral("sqlite"); }
    QString datumZeitTyp() const override { return QStringLiteral("DATETIME"); }
    QString beginSchreibtransaktion() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    // Without statistics the planner prefers a unique index that needs the table row over a covering one.
    QString indexHinweis(const QString& index) const override { return QStringLiteral("indexed by ") + index; }
    // ISO text of fixed width: string order is time order. Formatted by hand:
    // every stored sale row carries three of them.
    QVariant zeit(const QDateTime& t) const override {
        // An invalid time binds as a null QVariant, so the column is stored as SQL NULL.
        if (!t.isValid()) return QVariant();
        const QDate d = t.date();
        const QTime z = t.time();
        char puffer[24];
        // Zero padding keeps every field at its width, so year 5 prints as 0005 and the text stays
        // 19 characters.
        std::snprintf(puffer, sizeof puffer, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), z.hour(),
                      z.minute(), z.second());
        // Only the 19 written characters are taken, not the terminating zero.
        return QString::fromLatin1(puffer, 19);
    }
    QDateTime zeitLesen(const QVariant& v) const override {
        if (v.isNull()) return {};
        const QString s = v.toString();
        // Our own fixed format, read by hand: lists read tens of thousands of them.
        if (s.size() == 19 && s.at(4) == u'-' && s.at(7) == u'-' && s.at(10) == u' ' && s.at(13) == u':' &&
            s.at(16) == u':') {
            // Reads n digits starting at position von; any non-digit returns -1, which makes the
            // QDate or QTime below invalid and sends the text to the fallback parsers.
            auto zahl = [&s](int von, int n) {
                int z = 0;
                for (int i = von; i < von + n; ++i) {
                    const int c = s.at(i).unicode() - u'0';
                    if (c < 0 || c > 9) return -1;
                    z = z * 10 + c;
                }
                return z;
            };
            const QDate d(zahl(0, 4), zahl(5, 2), zahl(8, 2));
            const QTime z(zahl(11, 2), zahl(14, 2), zahl(17, 2));
            // A well-shaped but impossible value such as month 13 fails here and also falls
            // through.
            if (d.isValid() && z.isValid()) return QDateTime(d, z);
        }
        // Text in another spelling, such as ISO with a 'T' separator or milliseconds, is still
        // read; anything else gives an invalid QDateTime.
        QDateTime t = QDateTime::fromString(s, kZeitformat);
        if (!t.isValid()) t = QDateTime::fromString(s, Qt::ISODateWithMs);
        return t;
    }
};

class PostgresDialect : public SqlDialect {
public:
    QString name() const override { return QStringLiteral("postgresql"); }
    QString datumZeitTyp() const override { return QStringLiteral("TIMESTAMP"); }
    // Serializable: of two writers that drew the same max+1, one is refused at commit.
    QString beginSchreibtransaktion() const override {
        return QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE");
    }
    QVariant zeit(const QDateTime& t) const override { return t; }
    QDateTime zeitLesen(const QVariant& v) const override { return v.toDateTime(); }
};
} // namespace

QString SqlDialect::typ(Spaltentyp typ, int laenge) const {
    switch (typ) {
    case Spaltentyp::Int: return QStringLiteral("INTEGER");
    case Spaltentyp::SmallInt: return QStringLiteral("SMALLINT");
    case Spaltentyp::Long: return QStringLiteral("BIGINT");
    case Spaltentyp::Float: return QStringLiteral("DOUBLE PRECISION");
    // A length of zero or less becomes 255; a length of 40 gives VARCHAR(40).
    case Spaltentyp::Text: return QStringLiteral("VARCHAR(%1)").arg(laenge > 0 ? laenge : 255);
    case Spaltentyp::Memo: return QStringLiteral("TEXT");
    case Spaltentyp::DatumZeit: return datumZeitTyp();
    }
    // Reached only for a value outside the enum, which yields an empty type name.
    return {};
}

QStringList SqlDialect::spalten(const QSqlDatabase& db, const QString& tabelle) const {
    QStringList namen;
    // A table that does not exist gives an empty record, hence an empty list.
    const QSqlRecord rec = db.record(tabelle);
    for (int i = 0; i < rec.count(); ++i) namen << rec.fieldName(i);
    return namen;
}

std::unique_ptr<SqlDialect> SqlDialect::fuer(const QString& treiber) {
    // The name must match exactly; "QSQLITE" and any other name get the SQLite dialect.
    if (treiber == QLatin1String("QPSQL")) return std::make_unique<PostgresDialect>();
    return std::make_unique<SqliteDialect>();
}

QDateTime Nullzeit() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0, 0)); }

} // namespace data
