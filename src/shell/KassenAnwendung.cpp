#include "shell/KassenAnwendung.h"

#include "basis/Fehler.h"
#include "shell/Meldungen.h"

#include <QApplication>
#include <QDialog>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>
#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

using namespace basis;

namespace shell {

namespace {
QString klassenname(const std::exception& e) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> n(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), std::free);
    const QString name = QString::fromLatin1(status == 0 && n ? n.get() : typeid(e).name());
    // The user sees the class, not our module layout.
    const qsizetype i = name.lastIndexOf(QLatin1String("::"));
    return i < 0 ? name : name.mid(i + 2);
}

QString nachricht(const std::exception& e) {
    if (const auto* f = dynamic_cast<const Fehler*>(&e)) return f->text();
    return QString::fromLocal8Bit(e.what());
}
} // namespace

KassenAnwendung::KassenAnwendung(int& argc, char** argv) : QApplication(argc, argv) {
    // Qt's own dialog buttons in German ("Abbrechen", not "Cancel").
    auto* deutsch = new QTranslator(this);
    if (deutsch->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(deutsch);
}

QString KassenAnwendung::fehlertext(const std::exception& e) {
    const QString text = nachricht(e);
    // A printer that cannot print: tell the user where to look, then what happened.
    if (dynamic_cast<const DruckFehler*>(&e))
        return QStringLiteral("Damit das Programm korrekt funktioniert\rlegen Sie bitte einen Standarddrucker "
                              "fest!\r\rPlease set a standardprinter otherwise you get errormessages!\r\r") +
               text;
    return klassenname(e) + QStringLiteral("\r") + text;
}

void KassenAnwendung::globalerFehler(const std::exception& e) {
    Meldungen::fehler(QApplication::activeWindow(), fehlertext(e));
}

bool KassenAnwendung::notify(QObject* empfaenger, QEvent* ereignis) {
    // Every question and prompt is answered by touch: its buttons a fingertip wide and high.
    // (A style sheet would do it too, but it stops fonts following the window.)
    if (ereignis->type() == QEvent::Polish)
        if (auto* knopf = qobject_cast<QPushButton*>(empfaenger);
            knopf && qobject_cast<QDialog*>(knopf->window()))
            knopf->setMinimumSize(std::max(knopf->minimumWidth(), 60), std::max(knopf->minimumHeight(), 44));
    try {
        return QApplication::notify(empfaenger, ereignis);
    } catch (const std::exception& e) {
        globalerFehler(e);
    } catch (...) {
        Meldungen::fehler(QApplication::activeWindow(), QStringLiteral("Unbekannter Fehler"));
    }
    return false;
}

} // namespace shell
