#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>

namespace report {

// Where each key and value of a JSON text stands, by path ("/detail/regionen/0/name"),
// so a layout that parses but makes no sense can still be pointed at precisely.
class JsonOrte {
public:
    // The text must be valid JSON.
    explicit JsonOrte(const QByteArray& text);
    // Byte offset of the member's key, or of the value of an array item / the root; -1 if unknown.
    int schluessel(const QString& pfad) const;
    int wert(const QString& pfad) const;
    // 1-based line and column (in characters) of a byte offset.
    static void zeileSpalte(const QByteArray& text, int offset, int& zeile, int& spalte);

private:
    void wertLesen(int& i, const QString& pfad);
    void leerraum(int& i) const;
    QString zeichenkette(int& i) const;

    const QByteArray& m_text;
    QHash<QString, int> m_schluessel, m_wert;
};

} // namespace report
