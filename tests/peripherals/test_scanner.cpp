#include "peripherals/Scanner.h"

#include <gtest/gtest.h>

using peripherals::Barcodepuffer;

namespace {

// Types the text at the given pace (ms between keys) from `ab` on, then Enter
// after `enter` ms; what the buffer recognised.
std::optional<QString> tippen(Barcodepuffer& p, const QString& text, qint64& zeit, int takt, int enter,
                              int intervall = 500) {
    std::optional<QString> scan;
    for (QChar c : text) {
        zeit += takt;
        if (auto s = p.taste(QString(c), zeit, intervall)) scan = s;
    }
    zeit += enter;
    if (auto s = p.taste(QStringLiteral("\r"), zeit, intervall)) scan = s;
    return scan;
}

} // namespace

TEST(Scanner, SchnelleZiffernSindEinScanLangsameNicht) {
    const struct {
        const char* vorher;  // typed before, slowly (a person)
        const char* getippt; // then typed at `takt`
        int takt, enter, intervall;
        const char* erkannt; // nullptr: no scan
    } faelle[] = {
        {"", "400000300001", 30, 30, 500, "400000300001"},
        {"", "400000300001", 600, 30, 500, nullptr},
        {"", "1234567", 30, 30, 500, nullptr}, // 7 digits: a person's number, not a code
        {"", "12345678", 30, 30, 500, "12345678"},
        {"", "400000300001", 30, 500, 500, nullptr},            // Enter came too late
        {"", "400000300001", 30, 30, 20, nullptr},              // a shorter interval: 30 ms is a person
        {"", "4a0b0c0000300001", 30, 30, 500, "4000000300001"}, // other keys do not count
        {"98765", "400000300001", 30, 30, 500, "400000300001"}, // a person's digits before are not part of it
        {"", "4000003000010000000000000000000000000000000000000000000000007", 5, 5, 500,
         "10000000000000000000000000000000000000000000000007"}, // at most the ring's last 50 digits
    };
    for (const auto& f : faelle) {
        Barcodepuffer p;
        qint64 zeit = 100000;
        for (QChar c : QString::fromLatin1(f.vorher))
            p.taste(QString(c), zeit += 2000, f.intervall);
        zeit += 2000;
        const std::optional<QString> scan =
            tippen(p, QString::fromLatin1(f.getippt), zeit, f.takt, f.enter, f.intervall);
        if (f.erkannt) {
            ASSERT_TRUE(scan.has_value()) << f.getippt;
            EXPECT_EQ(*scan, QString::fromLatin1(f.erkannt)) << f.getippt;
        } else {
            EXPECT_FALSE(scan.has_value()) << f.getippt << " gave " << qPrintable(scan.value_or(""));
        }
    }
}

TEST(Scanner, RingBeginntNachJedemScanVonVornUndLaeuftUeber) {
    Barcodepuffer p;
    const auto& d = p.daten();
    qint64 zeit = 100000;
    // A short run stays in the ring, counted in entry 50.
    EXPECT_FALSE(tippen(p, "123", zeit, 30, 30));
    EXPECT_EQ(d[50].text, "3");
    EXPECT_EQ(d[1].text, "1");
    EXPECT_EQ(d[3].text, "3");
    EXPECT_EQ(d[3].zeit, 100090);

    // A code read: everything as at the start.
    zeit += 5000;
    EXPECT_EQ(tippen(p, "4006381333931", zeit, 20, 20), QString("4006381333931"));
    EXPECT_EQ(d[50].text, "0");
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(d[i].text.isEmpty()) << i;
        EXPECT_EQ(d[i].zeit, i);
    }

    // Codes keep coming: the ring wraps from slot 49 to slot 0 in the middle of one.
    for (int n = 0; n < 6; ++n) {
        zeit += 5000;
        EXPECT_EQ(tippen(p, "1234", zeit, 2000, 10), std::nullopt); // slow: stays in the ring
    }
    EXPECT_EQ(d[50].text, "24");
    zeit += 5000;
    EXPECT_EQ(tippen(p,
                     "5901234123457"
                     "5901234123457"
                     "590123412345",
                     zeit, 10, 10),
              QString("5901234123457"
                      "5901234123457"
                      "590123412345"));
}
