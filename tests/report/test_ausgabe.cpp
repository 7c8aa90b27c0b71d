// One layout pass, several outputs: PDF (read back with pdftotext), RTF (read
// back with unrtf), pictures.
#include "BerichtBeispiel.h"
#include "Rueckleser.h"

#include "report/Layout.h"
#include "report/Maler.h"
#include "report/RtfAusgabe.h"
#include "report/Seiten.h"

#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The position count is unused; the pages come from the sample layout with whatever binding is
// passed.
report::Seiten beispielSeiten(int positionen, report::Bindung b) {
    Q_UNUSED(positionen);
    return report::setzen(report::LayoutLaden(beispiel::layoutDatei()), b);
}

QImage qrBild() {
    // A 21 by 21 picture with a fixed pattern; the test only checks that it is embedded, not what
    // it encodes.
    QImage q(21, 21, QImage::Format_RGB32);
    q.fill(Qt::white);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            if ((x * 7 + y * 3) % 5 == 0) q.setPixel(x, y, qRgb(0, 0, 0));
    return q;
}

} // namespace

// The receipt as printed: text and columns compared with the checked-in file.
TEST(Ausgabe, BonAlsPdfWieErwartet) {
    const report::Seiten s = beispielSeiten(5, beispiel::bon(5));
    ASSERT_EQ(s.anzahl(), 1);
    EXPECT_TRUE(s.hinweise.isEmpty()) << s.hinweise.join(QLatin1Char('\n')).toStdString();
    mitErwartetVergleichen(QStringLiteral("beispiel_bon.txt"), lesen::pdfText(report::pdf(s)));
}

// The archive copy: an independent reader finds the same lines in the same order.
TEST(Ausgabe, BonAlsRtfLesbarInDerselbenReihenfolge) {
    report::Bindung b = beispiel::bon(5);
    // The QR region is switched on and its picture supplied, so the RTF must carry an embedded
    // PNG.
    b.sichtbar.insert(QStringLiteral("reg_qrcode"), true);
    b.bilder.insert(QStringLiteral("im_qrcode"), qrBild());
    const report::Seiten s = beispielSeiten(5, b);
    const QByteArray rtf = report::rtf(s);
    EXPECT_TRUE(rtf.contains("\\pngblip")) << "the QR picture is embedded";
    // Every RTF byte must be 7-bit, so umlauts, ß and € can reach the file only as escapes.
    for (char c : rtf)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80);

    const QString text = lesen::rtfText(rtf);
    const QStringList reihenfolge{"Zum Goldenen",
                                  "Löwen",
                                  "Hauptstraße 1",
                                  "05.03.2024 14:07:09",
                                  "Beleg Nr.: 4711",
                                  "Artikel 1",
                                  "Artikel 2",
                                  "Rabatt",
                                  "10,00%",
                                  "Artikel 3",
                                  "ohne Zwiebeln",
                                  "Sehr langer",
                                  "Netto",
                                  "20,0%",
                                  "Gesamt:",
                                  "€ 25,20",
                                  "Zahlungen",
                                  "Bar",
                                  "30,00",
                                  "Rückgeld",
                                  "4,80",
                                  "Kasse Nr.: 1",
                                  "See you again"};
    // Each search starts just past the previous match, so the strings must appear in this order;
    // five positions give the total 2520 cents, paid with 3000, change 480.
    qsizetype pos = 0;
    for (const QString& t : reihenfolge) {
        const qsizetype neu = text.indexOf(t, pos);
        ASSERT_GE(neu, 0) << "\"" << t.toStdString() << "\" fehlt nach Position " << pos << " in:\n"
                          << text.toStdString();
        pos = neu + t.size();
    }
    // Side by side pieces stay on one line, separated by tabs.
    const QRegularExpression zeile(QStringLiteral("Artikel 1\\s+2,00\\s+1,95"));
    EXPECT_TRUE(text.contains(zeile)) << text.toStdString();
    // Name_KU is in every row, but its region is hidden in the sample layout.
    EXPECT_FALSE(text.contains(QStringLiteral("Max Kunde"))) << "hidden region";
}

// Copies, the archive file and the preview picture all come from one pass.
TEST(Ausgabe, KopienUndBilderAusEinemDurchgang) {
    const report::Seiten s = beispielSeiten(3, beispiel::bon(3));
    // Three copies of the same pages in one PDF; without -layout the address appears once per
    // copy.
    const QByteArray drei = report::pdf(s, 3);
    EXPECT_EQ(lesen::pdfSeiten(drei), 3);
    EXPECT_EQ(lesen::pdfText(drei, false).count(QStringLiteral("Hauptstraße 1")), 3);

    const QImage b = report::bild(s, 0, 203); // a receipt printer's resolution
    // 80 mm at 203 dots per inch is 80 / 25.4 * 203 ≈ 639.4, so 639 pixels wide; the height
    // follows from the laid-out page the same way.
    EXPECT_EQ(b.width(), qRound(80 / 25.4 * 203));
    EXPECT_EQ(b.height(), qRound(s.seiten.first().groesse.height() / 25.4 * 203));
    int schwarz = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            schwarz += qGray(b.pixel(x, y)) < 128;
    // Over 2000 dark pixels show that content was actually painted, not just a white page.
    EXPECT_GT(schwarz, 2000);
}
