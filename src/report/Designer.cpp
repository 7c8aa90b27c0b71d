/*
 * Editor window for a layout file: its text on the left, a rendered page of it on the right,
 * filled with the sample Bindung. Each edit restarts a 300 ms single-shot timer, and aktualisieren
 * then parses and sets the text and shows hints, or the error with its line marked. m_fehler keeps
 * the last error; it picks the message colour and stops speichern from writing. Saving goes
 * through QSaveFile and emits gespeichert with the parsed layout.
 */
#include "report/Designer.h"

#include "report/Maler.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTextBlock>
#include <QVBoxLayout>

namespace report {

Designer::Designer(const QString& datei, Bindung beispiel, QWidget* eltern)
    : QWidget(eltern), m_datei(datei), m_beispiel(std::move(beispiel)) {
    setObjectName(QStringLiteral("frm_designer"));
    setWindowTitle(QStringLiteral("Layout - ") + QFileInfo(datei).fileName());

    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("ed_layout"));
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    m_bild = new QLabel;
    m_bild->setObjectName(QStringLiteral("lbl_vorschau"));
    auto* flaeche = new QScrollArea;
    flaeche->setWidget(m_bild);
    flaeche->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    flaeche->setBackgroundRole(QPalette::Dark);
    auto* teiler = new QSplitter(this);
    teiler->addWidget(m_editor);
    teiler->addWidget(flaeche);
    teiler->setStretchFactor(0, 3);
    teiler->setStretchFactor(1, 2);
    teiler->setSizes({600, 420});

    m_meldung = new QLabel(this);
    m_meldung->setObjectName(QStringLiteral("lbl_meldung"));
    m_meldung->setWordWrap(true);
    m_seite = new QSpinBox(this);
    m_seite->setObjectName(QStringLiteral("se_seite"));
    m_seite->setPrefix(QStringLiteral("Seite "));
    m_seite->setMinimum(1);
    auto* speichernKnopf = new QPushButton(QStringLiteral("Speichern"), this);
    speichernKnopf->setObjectName(QStringLiteral("btn_speichern"));
    auto* ladenKnopf = new QPushButton(QStringLiteral("Neu laden"), this);
    ladenKnopf->setObjectName(QStringLiteral("btn_neuladen"));

    auto* unten = new QHBoxLayout;
    unten->addWidget(m_meldung, 1);
    unten->addWidget(m_seite);
    unten->addWidget(ladenKnopf);
    unten->addWidget(speichernKnopf);
    auto* l = new QVBoxLayout(this);
    l->addWidget(teiler, 1);
    l->addLayout(unten);

    m_timer.setSingleShot(true);
    m_timer.setInterval(300);
    connect(&m_timer, &QTimer::timeout, this, &Designer::aktualisieren);
    // Each change restarts the timer, so the preview is rebuilt only once typing pauses for 300
    // ms.
    connect(m_editor, &QPlainTextEdit::textChanged, &m_timer, qOverload<>(&QTimer::start));
    connect(m_seite, &QSpinBox::valueChanged, this, &Designer::bildZeigen);
    connect(speichernKnopf, &QPushButton::clicked, this, &Designer::speichern);
    connect(ladenKnopf, &QPushButton::clicked, this, &Designer::neuLaden);
    // Loads the file at once, so the editor and preview start filled, or with the read error
    // shown.
    neuLaden();
}

QString Designer::text() const {
    return m_editor->toPlainText();
}

void Designer::setText(const QString& text) {
    m_editor->setPlainText(text);
    aktualisieren();
}

void Designer::aktualisieren() {
    // Stopped so a pending timeout does not rebuild again right after a direct call from setText,
    // speichern or neuLaden.
    m_timer.stop();
    try {
        Layout l = LayoutAusText(text().toUtf8(), QFileInfo(m_datei).fileName());
        l.ordner = QFileInfo(m_datei).absolutePath();
        m_vorschau = setzen(l, m_beispiel);
        m_fehler.clear();
        // m_fehler is cleared first, so the hints show in the normal colour; with no hints the
        // message becomes empty.
        fehlerZeigen(m_vorschau.hinweise.join(QLatin1Char('\n')), 0);
    } catch (const LayoutFehler& e) {
        m_fehler = e.text();
        fehlerZeigen(e.text(), e.zeile());
        // On an error the previous preview and page range stay as they were.
        return;
    } catch (const basis::Fehler& e) {
        m_fehler = e.text();
        fehlerZeigen(e.text(), 0);
        return;
    }
    // At least one, so the spin box keeps a valid range when setting produced no pages.
    m_seite->setMaximum(std::max(1, m_vorschau.anzahl()));
    bildZeigen();
}

void Designer::bildZeigen() {
    const int i = m_seite->value() - 1;
    // A page outside the preview, such as page 1 of a preview with no pages, clears the image.
    if (i < 0 || i >= m_vorschau.anzahl()) {
        m_bild->clear();
        return;
    }
    m_bild->setPixmap(QPixmap::fromImage(bild(m_vorschau, i, logicalDpiX())));
    m_bild->adjustSize();
}

void Designer::fehlerZeigen(const QString& text, int zeile) {
    m_meldung->setText(text);
    m_meldung->setStyleSheet(m_fehler.isEmpty() ? QString() : QStringLiteral("color: #b00000"));
    QList<QTextEdit::ExtraSelection> markiert;
    if (zeile > 0) {
        QTextEdit::ExtraSelection s;
        s.format.setBackground(QColor(255, 220, 220));
        s.format.setProperty(QTextFormat::FullWidthSelection, true);
        // zeile counts from 1, text blocks from 0.
        s.cursor = QTextCursor(m_editor->document()->findBlockByNumber(zeile - 1));
        markiert << s;
    }
    m_editor->setExtraSelections(markiert);
}

bool Designer::speichern() {
    aktualisieren();
    // aktualisieren ran just before, so m_fehler reflects the text about to be saved; with an
    // error nothing is written.
    if (!m_fehler.isEmpty()) {
        m_meldung->setText(QStringLiteral("Nicht gespeichert: ") + m_fehler);
        return false;
    }
    QSaveFile f(m_datei);
    const QByteArray inhalt = text().toUtf8();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a short
    // write or a failed commit leaves the old file in place.
    if (!f.open(QIODevice::WriteOnly) || f.write(inhalt) != inhalt.size() || !f.commit()) {
        m_meldung->setText(QStringLiteral("Nicht gespeichert: %1 (%2)").arg(m_datei, f.errorString()));
        return false;
    }
    // Parsed again for the signal, this time with the full path as the name, where the preview
    // passes only the file name.
    Layout l = LayoutAusText(inhalt, m_datei);
    l.ordner = QFileInfo(m_datei).absolutePath();
    m_meldung->setText(QStringLiteral("Gespeichert: ") + m_datei);
    emit gespeichert(m_datei, l);
    return true;
}

void Designer::neuLaden() {
    QFile f(m_datei);
    if (!f.open(QIODevice::ReadOnly)) {
        m_fehler = QStringLiteral("%1 kann nicht gelesen werden (%2)").arg(m_datei, f.errorString());
        fehlerZeigen(m_fehler, 0);
        return;
    }
    m_editor->setPlainText(QString::fromUtf8(f.readAll()));
    aktualisieren();
}

} // namespace report
