/*
 * Builds the test shop for receipt tests and reads printed receipts back as text. The constructor
 * adds the articles, verkaufen stores sales without printing, and bonZeilen prints one sale
 * through the PDF printer and returns its lines, using neueDrucke and its set of seen files to
 * pick out only the new PDF. mitBelegErwartet compares a text with a stored file or rewrites it.
 */
#include "Bonladen.h"
#include "Rueckleser.h"

#include "basis/Einstellungen.h"
#include "closing/Bondruck.h"
#include "data/Tdm_datenbank.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

Bonladen::Bonladen(const std::function<void(basis::Einstellungen&)>& vorStart) : laden(vorStart) {
    laden.artikel("A", 1, 12.00, {}, "Kaffeebecher");
    laden.artikel("B", 2, 5.50, {}, "Blütenhonig");
    laden.artikel("C", 3, 10.70, {}, "Kräutersalz");
    for (int i = 1; i <= 5; ++i)
        laden.artikel(QStringLiteral("T%1").arg(i), 1, 3.0 + i, {}, QStringLiteral("Bier %1").arg(i));
    // Gives the ticket articles T1 to T5 the button texts "Halbe" plus the article number and
    // "Zelt 3".
    laden.dm().haupt().ausfuehren(
        "update Artikelstamm set Buttontext1 = 'Halbe' || Artikel, Buttontext2 = 'Zelt 3' "
        "where Artikel like 'T%'");
}

int Bonladen::verkaufen(const QList<Posten>& posten) {
    for (const Posten& p : posten) {
        laden.erfassen(QString::fromUtf8(p.artikel), QString::fromUtf8(p.preis), QString::fromUtf8(p.menge),
                       QString::fromUtf8(p.rabatt));
        // The extra text goes to the position just rung up, so it must follow erfassen.
        if (p.text) laden.verkauf().ZusatztextSetzen(QString::fromUtf8(p.text));
    }
    return laden.kasse().abschliessen(kasse::Zahlknopf::Speichern).nummer;
}

QString Bonladen::druckordner() const {
    return QDir(laden.u.datenordner()).filePath("Sicherungen/Druck");
}

// Files come in name order, and each path is remembered in m_gesehen so it is reported only once.
QStringList Bonladen::neueDrucke() {
    QStringList neu;
    for (const QFileInfo& f : QDir(druckordner()).entryInfoList(QDir::Files, QDir::Name)) {
        if (m_gesehen.contains(f.absoluteFilePath())) continue;
        m_gesehen.insert(f.absoluteFilePath());
        neu << f.absoluteFilePath();
    }
    return neu;
}

QStringList Bonladen::zeilen(const QString& text) {
    QStringList r;
    for (QString z : text.split(QLatin1Char('\n'))) {
        z = z.simplified();
        if (!z.isEmpty()) r << z;
    }
    return r;
}

QString Bonladen::pdfText(const QString& datei) {
    QFile f(datei);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << datei.toStdString();
    return lesen::pdfText(f.readAll());
}

QStringList Bonladen::bonZeilen(int nummer, bool* gedruckt) {
    // Marks all earlier prints as seen first, so only this receipt's file is read; more than one
    // new file fails the test.
    neueDrucke();
    const bool ok = laden.kasse().bondruck().BonDrucken(1, 20120101, nummer, "PDF", "Custom", "Default", 1,
                                                        false, true, false, false);
    if (gedruckt) *gedruckt = ok;
    const QStringList drucke = neueDrucke();
    if (drucke.isEmpty()) return {};
    EXPECT_EQ(drucke.size(), 1);
    return zeilen(pdfText(drucke.first()));
}

void mitBelegErwartet(const QString& name, const QString& text) {
    const QString datei = QStringLiteral(ORVENPOS_SOURCE_DIR "/tests/closing/erwartet/") + name;
    // With ORVENPOS_ERWARTET_NEU=1 the expected file is overwritten and nothing is compared.
    if (qEnvironmentVariableIntValue("ORVENPOS_ERWARTET_NEU") == 1) {
        QFile f(datei);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        return;
    }
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly))
        << datei.toStdString() << " fehlt (ORVENPOS_ERWARTET_NEU=1 erzeugt sie)";
    EXPECT_EQ(text.toStdString(), QString::fromUtf8(f.readAll()).toStdString())
        << "Vergleich mit " << datei.toStdString();
}
