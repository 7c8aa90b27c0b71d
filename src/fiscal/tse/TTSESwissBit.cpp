/*
 * Wraps the TSE device library, which is loaded at run time with dlopen and called through
 * function pointers looked up by name. Bibliothek owns the library handle and is shared by the
 * device object and by every transaction response, so the library stays loaded as long as any of
 * them lives. A missing function is not an error until it is called: brauche then throws Fehler
 * naming it. Init must succeed before the calls that use the context, and Info must run before
 * PublicKey and SerialNumber, which read the info object it keeps. The file also writes export
 * archives durably and searches mount points for the TSE folder.
 */
#include "fiscal/tse/TTSESwissBit.h"

#include "basis/Fehler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

using basis::Fehler;

namespace tse {

namespace {

[[noreturn]] void fehlt(const char* name) {
    throw Fehler(QStringLiteral("Funktion nicht gefunden: ") + QLatin1String(name));
}

// Returns the pointer unchanged when the symbol was found and throws otherwise, so each call site
// fails only for the function it actually needs.
template <class F> F brauche(F f, const char* name) {
    if (!f) fehlt(name);
    return f;
}

// fsync of the folder, so a new name in it survives a power cut.
bool ordnerSichern(const QString& ordner) {
    // O_DIRECTORY makes the open fail on anything that is not a folder, and then the result is
    // false.
    const int fd = ::open(QFile::encodeName(ordner).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Carries the target file and a failure flag through the library's void* callback argument.
struct Exportziel {
    QFile* datei;
    bool fehler = false;
};

// A short write sets the flag and returns nonzero. Otherwise 0 lets the library send the next
// chunk.
int chunkSchreiben(const unsigned char* stueck, uint32_t laenge, void* daten) {
    auto* ziel = static_cast<Exportziel*>(daten);
    const qint64 n = ziel->datei->write(reinterpret_cast<const char*>(stueck), laenge);
    if (n != qint64(laenge)) {
        ziel->fehler = true;
        return 1; // the library stops the export
    }
    return 0;
}

} // namespace

// RTLD_NOW resolves every symbol at load time, so a library with unresolved dependencies fails
// here and the dlerror text is kept.
Bibliothek::Bibliothek(const QString& pfad) {
    m_handle = ::dlopen(QFile::encodeName(pfad).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) m_ladefehler = QString::fromLocal8Bit(::dlerror());
}

Bibliothek::~Bibliothek() {
    if (m_handle) ::dlclose(m_handle);
}

// Without a handle every name yields null, so a failed load surfaces as brauche's Fehler at the
// first call.
void* Bibliothek::funktion(const char* name) const {
    return m_handle ? ::dlsym(m_handle, name) : nullptr;
}

// Looks up its own functions. Only the constructor function is required here; each accessor checks
// its own function when it is called.
TWormTransactionResponse::TWormTransactionResponse(std::shared_ptr<Bibliothek> bibliothek,
                                                   WormContext* kontext)
    : m_bibliothek(std::move(bibliothek)) {
    auto suchen = [this](auto& f, const char* name) {
        f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(m_bibliothek->funktion(name));
    };
    suchen(m_new, "worm_transaction_response_new");
    suchen(m_free, "worm_transaction_response_free");
    suchen(m_transactionNumber, "worm_transaction_response_transactionNumber");
    suchen(m_logTime, "worm_transaction_response_logTime");
    suchen(m_signatureCounter, "worm_transaction_response_signatureCounter");
    suchen(m_signature, "worm_transaction_response_signature");
    m_antwort = brauche(m_new, "worm_transaction_response_new")(kontext);
}

// Frees the response only when both it and the free function exist.
TWormTransactionResponse::~TWormTransactionResponse() {
    if (m_antwort && m_free) m_free(m_antwort);
}

qint64 TWormTransactionResponse::transactionNumber() const {
    return brauche(m_transactionNumber, "worm_transaction_response_transactionNumber")(m_antwort);
}

qint64 TWormTransactionResponse::logTime() const {
    return brauche(m_logTime, "worm_transaction_response_logTime")(m_antwort);
}

qint64 TWormTransactionResponse::signatureCounter() const {
    return brauche(m_signatureCounter, "worm_transaction_response_signatureCounter")(m_antwort);
}

// The bytes are copied into the QByteArray. A null pointer from the library gives an empty array.
QByteArray TWormTransactionResponse::signature() const {
    const unsigned char* p = nullptr;
    uint32_t n = 0;
    brauche(m_signature, "worm_transaction_response_signature")(m_antwort, &p, &n);
    return p ? QByteArray(reinterpret_cast<const char*>(p), qsizetype(n)) : QByteArray();
}

// For each name in TSE_WORM_FUNKTIONEN, the macro stores the looked-up symbol in m_<name>. Names
// the library lacks stay null.
TTSESwissBit::TTSESwissBit(const QString& bibliothekspfad, Melder melden)
    : m_bibliothek(std::make_shared<Bibliothek>(bibliothekspfad)), m_melden(std::move(melden)) {
#define TSE_WORM_SUCHEN(name) m_##name = reinterpret_cast<decltype(m_##name)>(m_bibliothek->funktion(#name));
    TSE_WORM_FUNKTIONEN(TSE_WORM_SUCHEN)
#undef TSE_WORM_SUCHEN
}

// The info object is freed before Cleanup, while the context it came from still exists.
TTSESwissBit::~TTSESwissBit() {
    if (m_info && m_worm_info_free) m_worm_info_free(m_info);
    m_info = nullptr;
    if (m_initialisiert) {
        try {
            Cleanup();
        } catch (...) {
            // Leaving the device must not fail.
        }
    }
}

// A second Init after a success returns 0 without touching the device. Only a result of 0 marks
// the device initialised, so a failed Init can be retried.
int TTSESwissBit::Init(const QString& mountpoint) {
    if (m_initialisiert) return 0;
    const int rc = brauche(m_worm_init, "worm_init")(&m_kontext, QFile::encodeName(mountpoint).constData());
    m_initialisiert = rc == 0;
    return rc;
}

// Resetting the context and the flag lets a later Init start afresh.
void TTSESwissBit::Cleanup() {
    brauche(m_worm_cleanup, "worm_cleanup")(m_kontext);
    m_kontext = nullptr;
    m_initialisiert = false;
}

int TTSESwissBit::RunSelfTest(const QString& clientId) {
    return brauche(m_worm_tse_runSelfTest, "worm_tse_runSelfTest")(m_kontext, clientId.toUtf8().constData());
}

// The count the library writes to `rest` is not passed on; only the result code is returned.
int TTSESwissBit::Login(int benutzer, const QString& pin) {
    const QByteArray p = pin.toUtf8();
    int rest = 0;
    return brauche(m_worm_user_login, "worm_user_login")(
        m_kontext, benutzer, reinterpret_cast<const unsigned char*>(p.constData()), int(p.size()), &rest);
}

int TTSESwissBit::ErsEnable() {
    return brauche(m_worm_tse_ers_enable, "worm_tse_ers_enable")(m_kontext);
}

int TTSESwissBit::CtssEnable() {
    return brauche(m_worm_tse_ctss_enable, "worm_tse_ctss_enable")(m_kontext);
}

// The time is passed as whole seconds since the epoch, truncated to 32 bits.
int TTSESwissBit::UpdateTime(const QDateTime& zeit) {
    return brauche(m_worm_transaction_openStore,
                   "worm_transaction_openStore")(m_kontext, uint32_t(zeit.toSecsSinceEpoch()));
}

// Creates the new info object before freeing the old one, so m_info is never left dangling. All
// fields are then read from that one object, and the certificate expiry comes as epoch seconds in
// UTC.
TInfo TTSESwissBit::Info() {
    WormInfo* neu = brauche(m_worm_info_new, "worm_info_new")(m_kontext);
    if (m_info && m_worm_info_free) m_worm_info_free(m_info);
    m_info = neu;
    TInfo i;
    i.ergebnis = brauche(m_worm_info_read, "worm_info_read")(m_info);
    i.verbleibendeSignaturen =
        brauche(m_worm_info_remainingSignatures, "worm_info_remainingSignatures")(m_info);
    i.ersAktiv = brauche(m_worm_info_isErsInterfaceActive, "worm_info_isErsInterfaceActive")(m_info);
    i.initialisierung = brauche(m_worm_info_initializationState, "worm_info_initializationState")(m_info);
    i.selbsttestBestanden = brauche(m_worm_info_hasPassedSelfTest, "worm_info_hasPassedSelfTest")(m_info);
    i.zertifikatAblauf = QDateTime::fromSecsSinceEpoch(
        brauche(m_worm_info_certificateExpirationDate, "worm_info_certificateExpirationDate")(m_info),
        Qt::UTC);
    i.firmware = brauche(m_worm_info_firmwareVersion, "worm_info_firmwareVersion")(m_info);
    i.kapazitaet = qint64(brauche(m_worm_info_capacity, "worm_info_capacity")(m_info));
    i.groesse = qint64(brauche(m_worm_info_size, "worm_info_size")(m_info));
    return i;
}

// A nonzero result, a null pointer or no prior Info call each give an empty array.
QByteArray TTSESwissBit::infoBytes(decltype(&::worm_info_tsePublicKey) funktion, const char* name) {
    brauche(funktion, name);
    if (!m_info) return {};
    const unsigned char* p = nullptr;
    uint32_t n = 0;
    if (funktion(m_info, &p, &n) != 0 || !p) return {};
    return QByteArray(reinterpret_cast<const char*>(p), qsizetype(n));
}

QString TTSESwissBit::PublicKey() {
    return QString::fromLatin1(infoBytes(m_worm_info_tsePublicKey, "worm_info_tsePublicKey").toBase64());
}

QString TTSESwissBit::SerialNumber() {
    // Each byte becomes two upper-case hex digits, for example the bytes 0x0a 0xff become "0AFF".
    return QString::fromLatin1(
        infoBytes(m_worm_info_tseSerialNumber, "worm_info_tseSerialNumber").toHex().toUpper());
}

// Two calls: the first, with no buffer, asks for the length, and the second fills a buffer of that
// length. A failure or a length of 0 gives an empty string.
QString TTSESwissBit::LogMessageCertificate() {
    auto f = brauche(m_worm_getLogMessageCertificate, "Tworm_getLogMessageCertificate");
    uint32_t laenge = 0;
    if (f(m_kontext, nullptr, &laenge) != 0 || laenge == 0) return {};
    QByteArray puffer(qsizetype(laenge), '\0');
    if (f(m_kontext, reinterpret_cast<unsigned char*>(puffer.data()), &laenge) != 0) return {};
    return QString::fromLatin1(puffer.constData()); // up to the terminating zero
}

// The response is created before the call because the library fills it. On a nonzero result the
// failure is reported through m_melden, and the transaction number and log time keep
// TTransaktionStart's defaults.
TTransaktionStart TTSESwissBit::TransactionStart(const QString& clientId, const QByteArray& prozessdaten,
                                                 const QString& prozesstyp) {
    auto f = brauche(m_worm_transaction_start, "worm_transaction_start");
    TTransaktionStart s;
    s.antwort = std::make_shared<TWormTransactionResponse>(m_bibliothek, m_kontext);
    const int rc = f(m_kontext, clientId.toUtf8().constData(),
                     reinterpret_cast<const unsigned char*>(prozessdaten.constData()),
                     uint32_t(prozessdaten.size()), prozesstyp.toUtf8().constData(), s.antwort->handle());
    if (rc != 0) {
        if (m_melden) m_melden(QStringLiteral("Fehler worm_transaction_start:") + QString::number(rc));
        return s;
    }
    s.transaktionsnummer = s.antwort->transactionNumber();
    s.logzeit = s.antwort->logTime();
    return s;
}

// The result code is kept in `ergebnis` even on failure. On success the signature is stored in
// Base64, along with the counter and the log time.
TTransaktionEnde TTSESwissBit::TransactionFinish(const QString& clientId, qint64 transaktionsnummer,
                                                 const QString& prozesstyp, const QByteArray& prozessdaten) {
    auto f = brauche(m_worm_transaction_finish, "worm_transaction_finish");
    TTransaktionEnde e;
    e.antwort = std::make_shared<TWormTransactionResponse>(m_bibliothek, m_kontext);
    e.ergebnis = f(m_kontext, clientId.toUtf8().constData(), uint32_t(transaktionsnummer),
                   reinterpret_cast<const unsigned char*>(prozessdaten.constData()),
                   uint32_t(prozessdaten.size()), prozesstyp.toUtf8().constData(), e.antwort->handle());
    if (e.ergebnis != 0) {
        if (m_melden)
            m_melden(QStringLiteral("Fehler worm_transaction_finish:") + QString::number(e.ergebnis));
        return e;
    }
    e.signatur = QString::fromLatin1(e.antwort->signature().toBase64());
    e.signaturzaehler = e.antwort->signatureCounter();
    e.logzeit = e.antwort->logTime();
    return e;
}

Exportergebnis TTSESwissBit::ExportTar(const QString& ordner, const QDateTime& jetzt) {
    auto f = brauche(m_worm_export_tar, "worm_export_tar");
    Exportergebnis r;
    // Never over an earlier export of the same minute: after a deletion it may
    // be the only copy of what it holds. A second one that minute gets "_2", ...
    const QString stamm =
        QDir(ordner).filePath(QStringLiteral("Export_") + jetzt.toString(QStringLiteral("ddMMyyyyhhmm")));
    QString name = stamm + QStringLiteral(".tar");
    QFile datei(name);
    // NewOnly refuses an existing file, and each refusal tries the next suffix. The names tried
    // are Export_ddMMyyyyhhmm.tar, then _2.tar up to _99.tar. If the file does not exist, the
    // refusal has another cause and the loop stops at once with that error.
    for (int n = 2; !datei.open(QIODevice::WriteOnly | QIODevice::NewOnly); ++n) {
        if (!datei.exists() || n > 99) {
            r.schreibfehler = name + QStringLiteral(": ") + datei.errorString();
            return r;
        }
        name = stamm + QStringLiteral("_%1.tar").arg(n);
        datei.setFileName(name);
    }
    Exportziel ziel{&datei};
    r.ergebnis = f(m_kontext, chunkSchreiben, &ziel);
    // A write failure inside the callback takes precedence. Flush and fsync run only when the
    // library reported success.
    if (ziel.fehler)
        r.schreibfehler = name + QStringLiteral(": ") + datei.errorString();
    else if (r.ergebnis == 0 && (!datei.flush() || ::fsync(datei.handle()) != 0))
        r.schreibfehler = name + QStringLiteral(": ") + datei.errorString();
    datei.close();
    // The folder is synced as well, so the new file name survives a power cut, not just the file's
    // contents.
    if (r.ergebnis == 0 && r.schreibfehler.isEmpty() && !ordnerSichern(ordner))
        r.schreibfehler = ordner + QStringLiteral(": nicht auf den Datenträger geschrieben");
    if (!r.ok()) {
        datei.remove(); // an incomplete archive is no export
        return r;
    }
    r.datei = name;
    return r;
}

int TTSESwissBit::DeleteStoredData() {
    return brauche(m_worm_export_deleteStoredData, "worm_export_deleteStoredData")(m_kontext);
}

// Codes 0 to 11 map to the names in this table. Any other code, for example -1 or 12, is returned
// as its decimal number.
QString TTSESwissBit::ErrorText(int code) {
    static const char* const namen[] = {"NOERROR",          "INVALID_PARAMETER",
                                        "NO_WORM_CARD",     "ERROR_IO",
                                        "TIMEOUT",          "OUTOFMEM",
                                        "INVALID_RESPONSE", "ERROR_STORE_FULL",
                                        "RESPONSE_MISSING", "EXPORT_NOT_INITIALIZED",
                                        "EXPORT_FAILED",    "EXPORT_TOO_MANY_RECORDS"};
    if (code >= 0 && code < int(std::size(namen))) return QLatin1String(namen[code]);
    return QString::number(code);
}

// Searched in this order by FindTseDrive, so deeper /media mounts come before /media itself.
QStringList TTSESwissBit::standardSuchorte() {
    return {QStringLiteral("/media/*/*"), QStringLiteral("/media/*"), QStringLiteral("/run/media/*/*"),
            QStringLiteral("/mnt/*"), QStringLiteral("/mnt")};
}

// The configured folder is tried first: it is trimmed, must be a folder holding `dateiname`, and
// is returned as a cleaned absolute path. An empty setting skips this step. After that, the first
// folder found holding the file wins, and an empty string means none was found.
QString TTSESwissBit::FindTseDrive(const QString& dateiname, const QString& konfiguriert,
                                   const QStringList& suchorte) {
    auto haelt = [&dateiname](const QString& ordner) {
        return !ordner.isEmpty() && QFileInfo(QDir(ordner).filePath(dateiname)).isFile();
    };
    const QString eigener = konfiguriert.trimmed();
    if (QFileInfo(eigener).isDir() && haelt(eigener))
        return QDir::cleanPath(QFileInfo(eigener).absoluteFilePath());
    // A pattern "<folder>/*" (or "<folder>/*/*") lists the folders mounted there, in name order.
    for (const QString& muster : suchorte) {
        QStringList ordner{QString()};
        for (const QString& teil : muster.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            QStringList weiter;
            for (const QString& o : ordner) {
                if (teil != QLatin1String("*")) {
                    weiter << o + QLatin1Char('/') + teil;
                    continue;
                }
                const QStringList unter = QDir(o.isEmpty() ? QStringLiteral("/") : o)
                                              .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
                for (const QString& u : unter)
                    weiter << o + QLatin1Char('/') + u;
            }
            ordner = weiter;
        }
        for (const QString& o : ordner)
            if (haelt(o)) return o;
    }
    return {};
}

} // namespace tse
