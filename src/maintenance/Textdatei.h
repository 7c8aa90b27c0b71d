#pragma once
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

namespace maintenance {

// How the bytes of a text file are read. Shops get their article lists from
// spreadsheet programs that write either UTF-8 or the Windows code page.
enum class Zeichensatz { Automatisch = 0, Utf8 = 1, Windows1252 = 2 };

// The bytes as text. Automatic: UTF-8 when the bytes are valid UTF-8 (a byte
// order mark is dropped), else Windows-1252. `erkannt` receives what was used.
QString TextLesen(const QByteArray& bytes, Zeichensatz z, Zeichensatz* erkannt = nullptr);
// The text in the chosen code (automatic writes UTF-8); characters Windows-1252
// lacks become "?".
QByteArray TextSchreiben(const QString& text, Zeichensatz z);
QString ZeichensatzName(Zeichensatz z);

// Field n (from 1) of a separated text: the text between the (n-1)-th and the
// n-th separator; empty when the text has fewer fields. With `leerIstNull` a
// field that is blank after trimming reads "0".
QString FeldAusText(bool leerIstNull, int n, const QString& text, QChar trenner = QLatin1Char(';'));

// One line of a delimited file, trimmed and split. A field whose first non-blank
// character is a double quote runs to its closing quote, separators included;
// "" inside it is one quote, blanks around the quotes are dropped. One empty
// field follows the last, so the column after a line's end reads empty.
QStringList FelderTeilen(const QString& zeile, QChar trenner);

} // namespace maintenance
