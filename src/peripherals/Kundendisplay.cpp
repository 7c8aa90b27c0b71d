/*
 * Drives a two-line, 20-column customer display, either over a serial port or as a print job
 * through a layout, chosen by a setting. Sale events call zeigen(), which formats both lines with
 * DisplayZeile and hands them to ausgeben(). ausgeben() picks the serial or printer path and
 * swallows any error. Failures go through fehler(), which logs a reason only once until a send
 * succeeds. protokollieren() holds entries back while the database reports busy. A single-shot
 * timer brings the welcome text back after a completed sale.
 */
#include "peripherals/Kundendisplay.h"

#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "basis/Tfrm_strings.h"
#include "data/Tdm_datenbank.h"
#include "report/Daten.h"
#include "report/Drucksystem.h"
#include "report/Seiten.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QThread>

using namespace basis;

// The built-in display layout lives in a resource of the core library; a
// static library needs to be told to keep it.
static void displayLayoutLaden() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this wrapper sits at file scope and
    // the constructor calls it.
    Q_INIT_RESOURCE(kundendisplay);
}

namespace peripherals {

namespace {
constexpr int kBreite = 20;
// Ordered like the baud list on the settings page, since only the list index is stored; 13 entries
// for indexes 0..12.
const int kBaudraten[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200};

// Audit entries are cut to 150 characters, prefix included.
QString protokollText(const QString& praefix, const QString& text) {
    return (praefix + text).left(150);
}
} // namespace

QString DisplayUmlaute(QString text) {
    static const std::pair<const char16_t*, const char*> ersatz[] = {
        {u"ä", "ae"}, {u"ö", "oe"}, {u"ü", "ue"}, {u"ß", "ss"}, {u"Ä", "Ae"}, {u"Ö", "Oe"}, {u"Ü", "Ue"}};
    for (const auto& [von, nach] : ersatz)
        text.replace(QString::fromUtf16(von), QLatin1String(nach));
    return text;
}

QString DisplayZeile(const QString& links, const QString& rechts) {
    const QString l = DisplayUmlaute(links).left(kBreite);
    // The right text keeps its last 20 characters and is trimmed afterwards, so trailing blanks do
    // not push it left.
    const QString r = DisplayUmlaute(rechts).right(kBreite).trimmed();
    QString zeile(kBreite, QLatin1Char(' '));
    // Example: links "+ " and rechts "Milch" put "Milch" in columns 15..19. Then "+" lands in
    // column 0, giving "+", 14 blanks, "Milch".
    zeile.replace(kBreite - r.size(), r.size(), r);
    for (int i = 0; i < l.size(); ++i)
        if (zeile.at(i) == QLatin1Char(' ')) zeile[i] = l.at(i);
    return zeile;
}

QString DisplayBetrag(Geld betrag) {
    return betrag.text();
}

QString SeriellesGeraet(int index) {
    // Index 0 gives ORVENPOS_COM1 or else /dev/ttyS0. Indexes outside 0..19 are clamped, so 25
    // gives ORVENPOS_COM20 or /dev/ttyS19.
    const int n = std::clamp(index, 0, 19) + 1;
    const QByteArray eigenes = qgetenv(QStringLiteral("ORVENPOS_COM%1").arg(n).toLatin1().constData());
    if (!eigenes.isEmpty()) return QString::fromLocal8Bit(eigenes);
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

Kundendisplay::Kundendisplay(const Einstellungen& e, data::Tdm_datenbank& dm, report::Drucksystem& drucker,
                             const QString& reportordner, const QString& lieferordner, QObject* eltern)
    : QObject(eltern), m_e(e), m_dm(dm), m_drucker(&drucker), m_reportordner(reportordner),
      m_lieferordner(lieferordner) {
    displayLayoutLaden();
    // The timer runs once per start, and its timeout shows the welcome text.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Kundendisplay::willkommenZeigen);
}

Kundendisplay::~Kundendisplay() = default;

QByteArray Kundendisplay::eingebautesLayout() {
    QFile f(QStringLiteral(":/peripherals/") + layoutDatei());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

bool Kundendisplay::an() const {
    return m_e.an(QStringLiteral("sw_display.StateOn"));
}

bool Kundendisplay::willkommenInGebrauch() const {
    return m_e.an(QStringLiteral("ed_display1.Visible"));
}

void Kundendisplay::protokollieren(const QString& text) {
    // Entries are held back while the busy callback returns true; with no callback set they are
    // written at once.
    if (m_beschaeftigt && m_beschaeftigt()) {
        // Never inside a sale's transaction: the entry would share its fate.
        m_wartend << text;
        return;
    }
    // Held entries are written first, so the log keeps the order in which entries arrived.
    protokollNachholen();
    m_dm.protokoll(text);
}

void Kundendisplay::protokollNachholen() {
    if (m_beschaeftigt && m_beschaeftigt()) return;
    // The list is emptied before writing, so each held entry is written exactly once.
    const QStringList wartend = std::exchange(m_wartend, {});
    for (const QString& t : wartend)
        m_dm.protokoll(t);
}

void Kundendisplay::fehler(const QString& text) {
    // A display that is not there would otherwise fill the log with every article.
    if (text == m_letzterFehler) return;
    // A successful send clears m_letzterFehler, so the same reason is logged again after the
    // display has worked in between.
    m_letzterFehler = text;
    protokollieren(text);
}

void Kundendisplay::starten() {
    // Seconds are clamped to 1..1200 and turned into milliseconds, so a stored 0 gives 1000 ms.
    // This is set before the on-check, so the interval is right even while the display is off.
    m_timer.setInterval(std::clamp(m_e.zahl(QStringLiteral("se_display.Value")), 1, 1200) * 1000);
    if (!an()) return;
    // The printer layout is only loaded here when the serial display is not in use.
    if (!m_e.an(QStringLiteral("cb_glancetronkundendisplayverwenden.Checked"))) layoutLaden();
    if (m_e.an(QStringLiteral("cb_epsonanglancetron.Checked")) &&
        m_e.an(QStringLiteral("cb_glancetronkundendisplayverwenden.Checked"))) {
        // ESC/POS for displays: cursor off. Only a serial display understands it.
        const QString befehl = QString(QChar(31)) + QChar(67) + QChar(0);
        ausgeben(DisplayZeile(befehl, QString()), DisplayZeile(QString(), QString()));
    }
}

void Kundendisplay::layoutLaden() {
    // The layout in the report folder is the one used. A missing one is copied once from the
    // delivery folder and given owner write permission, so the copy can be edited there.
    const QString ziel = QDir(m_reportordner).filePath(layoutDatei());
    const QString quelle = QDir(m_lieferordner).filePath(layoutDatei());
    if (!QFileInfo::exists(ziel) && !m_lieferordner.isEmpty() && QFileInfo::exists(quelle)) {
        QDir().mkpath(m_reportordner);
        QFile::copy(quelle, ziel);
        QFile(ziel).setPermissions(QFile(ziel).permissions() | QFileDevice::WriteOwner);
    }
    try {
        report::GeladenesLayout g = report::LayoutLaden(ziel, eingebautesLayout());
        // When the file cannot be used, LayoutLaden returns the built-in layout with a reason. The
        // full path in that reason is cut to the file name before logging.
        if (g.eingebaut) {
            QString grund = g.grund;
            grund.replace(ziel, layoutDatei());
            protokollieren(protokollText(QStringLiteral("Layout %1: ").arg(layoutDatei()),
                                         grund + QStringLiteral("; eingebautes Layout verwendet")));
        }
        m_layout = std::move(g.layout);
    } catch (const std::exception& e) {
        const auto* f = dynamic_cast<const Fehler*>(&e);
        fehler(protokollText(QStringLiteral("Fehler Kundendisplay: "),
                             f ? f->text() : QString::fromLocal8Bit(e.what())));
    }
}

void Kundendisplay::zeigen(const QString& links1, const QString& rechts1, const QString& links2,
                           const QString& rechts2) {
    if (!an()) return;
    ausgeben(DisplayZeile(links1, rechts1), DisplayZeile(links2, rechts2));
}

void Kundendisplay::ausgeben(const QString& zeile1, const QString& zeile2) {
    try {
        // The lines are kept before sending, so zeilen() reports them even when sending fails.
        m_zeilen = {zeile1, zeile2};
        if (m_e.an(QStringLiteral("cb_glancetronkundendisplayverwenden.Checked")))
            seriellSenden(QByteArray(1, '\r') + (zeile1 + zeile2).toLatin1());
        else
            druckerSenden(zeile1, zeile2);
        // Both paths log and absorb their own errors, so this is reached unless something else
        // escapes them.
        emit gezeigt(zeile1, zeile2);
    } catch (...) {
        // The display never stops a sale.
    }
}

void Kundendisplay::seriellSenden(const QByteArray& daten) {
    // The port is opened, configured and closed again for each send, so changed port settings
    // apply from the next line on.
    QSerialPort port;
    port.setPortName(SeriellesGeraet(m_e.zahl(QStringLiteral("cb_glancetroncomport.ItemIndex"))));
    auto pruefen = [&port](bool ok, const QString& was) {
        if (!ok)
            throw Fehler(was + QStringLiteral(" ") + port.portName() + QStringLiteral(": ") +
                         port.errorString());
    };
    try {
        const int baud = m_e.zahl(QStringLiteral("ed_baude.ItemIndex"));
        const int datenbits = m_e.zahl(QStringLiteral("ed_databits.ItemIndex"));
        // The data-bits list shows the numbers 0..12, so the stored index is the count itself;
        // only 5..8 are passed to the port.
        if (datenbits < 5 || datenbits > 8)
            throw Fehler(QStringLiteral("%1 Datenbits sind nicht möglich").arg(datenbits));
        const QSerialPort::StopBits stopbits[] = {QSerialPort::OneStop, QSerialPort::OneAndHalfStop,
                                                  QSerialPort::TwoStop};
        const QSerialPort::Parity paritaet[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                QSerialPort::SpaceParity};
        const QSerialPort::FlowControl fluss[] = {QSerialPort::NoFlowControl, QSerialPort::HardwareControl,
                                                  QSerialPort::SoftwareControl};
        // The port is opened before the parameters are set. Any failing step throws a Fehler
        // naming that step, and the catch below closes the port and logs it.
        pruefen(port.open(QIODevice::ReadWrite), QStringLiteral("Öffnen"));
        // Out-of-range indexes are clamped into each table: baud 0..12, stop bits 0..2, parity
        // 0..4, flow control 0..2.
        pruefen(port.setBaudRate(kBaudraten[std::clamp(baud, 0, 12)]), QStringLiteral("Baudrate"));
        pruefen(port.setDataBits(QSerialPort::DataBits(datenbits)), QStringLiteral("Datenbits"));
        pruefen(
            port.setStopBits(stopbits[std::clamp(m_e.zahl(QStringLiteral("ed_stopbits.ItemIndex")), 0, 2)]),
            QStringLiteral("Stopbits"));
        pruefen(port.setParity(paritaet[std::clamp(m_e.zahl(QStringLiteral("ed_parity.ItemIndex")), 0, 4)]),
                QStringLiteral("Parität"));
        pruefen(port.setFlowControl(
                    fluss[std::clamp(m_e.zahl(QStringLiteral("ed_flowcontrol.ItemIndex")), 0, 2)]),
                QStringLiteral("Flusskontrolle"));
        pruefen(port.clear(), QStringLiteral("Puffer leeren"));
        // A short write counts as a failure. The loop then waits up to 2000 ms per round until the
        // output buffer is empty, and a timeout fails the send.
        pruefen(port.write(daten) == daten.size(), QStringLiteral("Schreiben"));
        while (port.bytesToWrite() > 0)
            pruefen(port.waitForBytesWritten(2000), QStringLiteral("Schreiben"));
        QThread::msleep(100);
        port.close();
        m_letzterFehler.clear();
    } catch (const Fehler& f) {
        port.close();
        fehler(protokollText(QStringLiteral("Fehler Kundendisplay Glancetron: "), f.text()));
    }
}

void Kundendisplay::druckerSenden(const QString& zeile1, const QString& zeile2) {
    const QString drucker = m_e.text(QStringLiteral("cb_drucker_kd.Text"));
    // An empty choice or the standard printer means there is no display printer, so nothing is
    // sent or logged.
    if (drucker.isEmpty() || drucker == report::Drucksystem::kStandard) return;
    try {
        // The layout is loaded on first use. If it still cannot be loaded, the send is skipped;
        // layoutLaden has already logged the reason.
        if (!m_layout) layoutLaden();
        if (!m_layout) return;
        const report::Route weg = m_drucker->route(drucker);
        // A display printer that is not there must not fill the PDF folder.
        if (weg.ersatz) throw Fehler(weg.grund);
        // The two lines fill the layout's labels lbl_line1 and lbl_line2.
        report::Bindung b;
        b.texte.insert(QStringLiteral("lbl_line1"), zeile1);
        b.texte.insert(QStringLiteral("lbl_line2"), zeile2);
        report::Druckauftrag auftrag;
        auftrag.drucker = drucker;
        auftrag.papier = m_e.text(QStringLiteral("cb_papier_kd.Text"));
        auftrag.zufuhr = m_e.text(QStringLiteral("cb_zufuhr_kd.Text"));
        auftrag.kopien = 1;
        auftrag.dokumentname = QStringLiteral("Kundendisplay");
        m_drucker->drucken(report::setzen(*m_layout, b), auftrag, weg);
        m_letzterFehler.clear();
    } catch (const std::exception& e) {
        const auto* f = dynamic_cast<const Fehler*>(&e);
        fehler(protokollText(QStringLiteral("Fehler Kundendisplay: "),
                             f ? f->text() : QString::fromLocal8Bit(e.what())));
    }
}

void Kundendisplay::artikelHinzugefuegt(const QString& name, Geld gesamt) {
    // Each sale event stops the timer, so a pending welcome cannot overwrite the new lines.
    m_timer.stop();
    // The name is cut to 18 characters. Right-aligned, it then starts no earlier than column 2; an
    // 18-character name fills columns 2..19 and leaves "+ " visible.
    zeigen(QStringLiteral("+ "), name.trimmed().left(18), Tfrm_strings::text("sko_11").trimmed(),
           DisplayBetrag(gesamt));
}

void Kundendisplay::gesamtZeigen(Geld gesamt) {
    m_timer.stop();
    zeigen(QString(), QString(), Tfrm_strings::text("sko_11"), DisplayBetrag(gesamt));
}

void Kundendisplay::rueckgeldZeigen(Geld gesamt, Geld rueckgeld) {
    m_timer.stop();
    zeigen(Tfrm_strings::text("sko_10"), DisplayBetrag(rueckgeld), Tfrm_strings::text("sko_11"),
           DisplayBetrag(gesamt));
}

void Kundendisplay::neuerVerkauf() {
    m_timer.stop();
    // Shows the shop's own welcome texts when they are in use, otherwise the fixed sko_12 text.
    if (willkommenInGebrauch())
        zeigen(m_e.text(QStringLiteral("ed_display1.Text")), QString(),
               m_e.text(QStringLiteral("ed_display2.Text")), QString());
    else
        zeigen(Tfrm_strings::text("sko_12"), QString(), QString(), QString());
}

// The timer starts only when the display is on, the option is ticked and welcome texts are in use.
// Its interval was set in starten().
void Kundendisplay::verkaufAbgeschlossen() {
    // The last lines (the change) stay; the welcome follows after the delay.
    if (an() && m_e.an(QStringLiteral("cb_displaywelcome.Checked")) && willkommenInGebrauch())
        m_timer.start();
}

void Kundendisplay::willkommenZeigen() {
    // Stopping first also cancels a pending timeout when this is called directly.
    m_timer.stop();
    zeigen(m_e.text(QStringLiteral("ed_display1.Text")), QString(),
           m_e.text(QStringLiteral("ed_display2.Text")), QString());
}

void Kundendisplay::schliessen() {
    m_timer.stop();
    zeigen(Tfrm_strings::text("sko_13"), QString(), QString(), QString());
}

} // namespace peripherals
