/*
 * Checks the on-screen keyboard dialog: the static eingeben returns the typed text, or nothing on
 * cancel, and Ergebnis repeats the last result as text with "-1" for a cancel. It also checks the
 * QWERTZ layout in both levels, the state when the dialog is shown again, finger-sized buttons,
 * and German labels on Qt's standard buttons. bedienen schedules the key presses with a zero-delay
 * timer before making the blocking modal call, so the presses run inside the dialog's own event
 * loop once it is on screen.
 */
#include "peripherals/Tfrm_tastatur.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using peripherals::Tfrm_tastatur;

namespace {

// Works the keyboard once it is on screen, as a finger would.
std::optional<QString> bedienen(const std::function<void(Tfrm_tastatur&)>& finger) {
    // The timer fires inside the modal loop of eingeben, when the keyboard is the active modal
    // widget.
    QTimer::singleShot(0, [finger] {
        auto* t = qobject_cast<Tfrm_tastatur*>(QApplication::activeModalWidget());
        if (!t) return ADD_FAILURE() << "no keyboard on screen";
        finger(*t);
    });
    return Tfrm_tastatur::eingeben(nullptr, QStringLiteral("Tastatur"));
}

// Clicks the buttons in the given order. A missing name records a failure and stops the sequence.
void druecken(Tfrm_tastatur& t, std::initializer_list<const char*> namen) {
    for (const char* n : namen) {
        auto* b = t.findChild<QPushButton*>(QLatin1String(n));
        if (!b) return ADD_FAILURE() << n;
        QTest::mouseClick(b, Qt::LeftButton);
    }
}

// Returns the label as shown, which may hold "&&" for a literal "&".
QString taste(Tfrm_tastatur& t, const char* name) {
    return t.findChild<QPushButton*>(QLatin1String(name))->text();
}

} // namespace

TEST(Tastatur, GibtDenGetipptenTextZurueckUndMinusEinsBeimAbbrechen) {
    const struct {
        const char* fall;
        std::function<void(Tfrm_tastatur&)> finger;
        std::optional<QString> ergebnis;
    } faelle[] = {
        {"Text mit Großbuchstaben, Leer und <--",
         [](Tfrm_tastatur& t) {
             // Trace: upper level, h gives "H"; lower level, ä, n, d, l, e, r complete "Händler";
             // a blank; upper level on 6 gives "&"; then a blank and "cox", where the back key
             // removes the x; the full stop gives "Händler & co.". The upper level stays on until
             // btn_klein is pressed.
             druecken(t, {"btn_gross", "btn_h", "btn_klein",   "btn_ae",    "btn_n",
                          "btn_d",     "btn_l", "btn_e",       "btn_r",     "btn_leer",
                          "btn_gross", "btn_6", "btn_klein",   "btn_leer",  "btn_c",
                          "btn_o",     "btn_x", "btn_zurueck", "btn_punkt", "btn_uebernehmen"});
         },
         QString("Händler & co.")},
        {"Sonderzeichen in beiden Ebenen",
         [](Tfrm_tastatur& t) {
             // Lower level gives ß # + @ , -; the upper level, left on, gives ? ' * @ ; : and the
             // digits 2, 3 and 0 give " § =.
             druecken(t, {"btn_ss", "btn_hochkomma", "btn_pluss", "btn_aett", "btn_komma", "btn_minus",
                          "btn_gross", "btn_ss", "btn_hochkomma", "btn_pluss", "btn_aett", "btn_komma",
                          "btn_punkt", "btn_2", "btn_3", "btn_0", "btn_uebernehmen"});
         },
         QString("ß#+@,-?'*@;:\"§=")},
        {"CL leert",
         [](Tfrm_tastatur& t) {
             // CL empties the field, so only the 9 typed after it remains.
             druecken(t, {"btn_1", "btn_2", "btn_cl", "btn_9", "btn_uebernehmen"});
         },
         QString("9")},
        {"Abbrechen",
         [](Tfrm_tastatur& t) {
             druecken(t, {"btn_a", "btn_abbrechen"});
         },
         std::nullopt},
        {"Fenster geschlossen", [](Tfrm_tastatur& t) { druecken(t, {"btn_a"}), t.reject(); }, std::nullopt},
        {"getipptes -1 ist wie Abbrechen",
         [](Tfrm_tastatur& t) {
             // A typed "-1" is the same as the cancel result, so the call returns nothing.
             druecken(t, {"btn_minus", "btn_1", "btn_uebernehmen"});
         },
         std::nullopt},
        {"leerer Text ist ein Text", [](Tfrm_tastatur& t) { druecken(t, {"btn_uebernehmen"}); }, QString()},
        {"Enter übernimmt",
         [](Tfrm_tastatur& t) {
             QTest::keyClicks(t.text(), "Tisch 4");
             QTest::keyClick(t.text(), Qt::Key_Return);
         },
         QString("Tisch 4")},
    };
    for (const auto& f : faelle) {
        // Ergebnis repeats the result, with "-1" for every cancelled case.
        EXPECT_EQ(bedienen(f.finger), f.ergebnis) << f.fall;
        EXPECT_EQ(Tfrm_tastatur::Ergebnis(), f.ergebnis.value_or("-1")) << f.fall;
    }
}

TEST(Tastatur, QwertzInKleinUndGrossMitTastenFuerDenFinger) {
    Tfrm_tastatur t;
    t.resize(1000, 400);
    t.show();
    EXPECT_EQ(t.windowTitle(), "Tastatur");
    const char* reihenfolge[] = {"btn_a", "btn_s", "btn_d",  "btn_f",  "btn_g",     "btn_h",     "btn_j",
                                 "btn_k", "btn_l", "btn_oe", "btn_ae", "btn_y",     "btn_x",     "btn_c",
                                 "btn_v", "btn_b", "btn_n",  "btn_m",  "btn_komma", "btn_punkt", "btn_minus",
                                 "btn_q", "btn_w", "btn_e",  "btn_r",  "btn_t",     "btn_z",     "btn_u",
                                 "btn_i", "btn_o", "btn_p",  "btn_ue", "btn_1",     "btn_2",     "btn_3",
                                 "btn_4", "btn_5", "btn_6",  "btn_7",  "btn_8",     "btn_9",     "btn_0"};
    const QString klein = "asdfghjklöäyxcvbnm,.-qwertzuiopü1234567890";
    const QString gross = "ASDFGHJKLÖÄYXCVBNM;:-QWERTZUIOPÜ!\"§$%&/()=";
    // Level 0 is lower case, level 1 upper case. Both are compared against the same key order.
    for (int ebene = 0; ebene < 2; ++ebene) {
        t.grossSchalten(ebene == 1);
        QString gezeigt;
        for (const char* n : reihenfolge)
            gezeigt += taste(t, n).replace("&&", "&");
        EXPECT_EQ(gezeigt, ebene ? gross : klein);
        const QString weitere =
            taste(t, "btn_ss") + taste(t, "btn_hochkomma") + taste(t, "btn_pluss") + taste(t, "btn_aett");
        EXPECT_EQ(weitere, ebene ? "?'*@" : "ß#+@");
    }
    // Shown again: lower case, the text selected for overwriting.
    t.hide();
    // Text is set while the dialog is hidden. Showing it again must reset it to lower case and
    // select the old text, so the first key overwrites it.
    t.text()->setText("alt");
    t.show();
    EXPECT_EQ(taste(t, "btn_a"), "a");
    EXPECT_EQ(t.text()->selectedText(), "alt");
    EXPECT_EQ(t.focusWidget(), t.text());
    // The screenshot goes to a folder next to the build's binary folder, which is created if
    // needed.
    QDir().mkpath(ORVENPOS_BIN_DIR "/../screenshots");
    t.grab().save(ORVENPOS_BIN_DIR "/../screenshots/tastatur.png");
    // 60 × 44 pixels is the smallest button size accepted for a finger.
    for (QPushButton* b : t.findChildren<QPushButton*>()) {
        EXPECT_GE(b->width(), 60) << qPrintable(b->objectName());
        EXPECT_GE(b->height(), 44) << qPrintable(b->objectName());
    }
}

TEST(Tastatur, QtsEigeneKnoepfeSprechenDeutsch) {
    QDialog d;
    QDialogButtonBox box(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No, &d);
    d.show();
    // Standard buttons carry a mnemonic "&" that is stripped before comparing.
    auto text = [&box](QDialogButtonBox::StandardButton k) { return box.button(k)->text().remove('&'); };
    EXPECT_EQ(text(QDialogButtonBox::Cancel), "Abbrechen");
    EXPECT_EQ(text(QDialogButtonBox::Yes), "Ja");
    EXPECT_EQ(text(QDialogButtonBox::No), "Nein");
    // Qt's own buttons must meet the same finger size as the keyboard's keys.
    for (QAbstractButton* b : box.buttons()) {
        EXPECT_GE(b->width(), 60) << qPrintable(b->text());
        EXPECT_GE(b->height(), 44) << qPrintable(b->text());
    }
}
