#include "Fixtures.h"
#include "basis/Tfrm_strings.h"

#include <gtest/gtest.h>

using namespace basis;

// Every id of the catalogue with its exact text: a typo in a message fails here.
TEST(Katalog, JedeIdMitIhremText) {
    const auto liste = Fixtures::meldungen();
    ASSERT_GT(liste.size(), 80);
    for (const auto& [id, text] : liste) {
        const QByteArray schluessel = id.toLatin1();
        EXPECT_TRUE(Tfrm_strings::enthaelt(schluessel.constData())) << schluessel.constData();
        EXPECT_EQ(Tfrm_strings::text(schluessel.constData()), text) << schluessel.constData();
    }
    for (const char* fehlt : {"sm_7", "sm_11", "sm_55", "sko_9"}) EXPECT_FALSE(Tfrm_strings::enthaelt(fehlt)) << fehlt;
    EXPECT_EQ(Tfrm_strings::anzeigetext("a\rb\r\rc"), "a\nb\n\nc");
}
