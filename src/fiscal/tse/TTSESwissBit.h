#pragma once
#include "worm.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tse {

// The loaded device library; shared by the device object and its transaction
// responses, so a response never outlives the code it calls.
class Bibliothek {
  public:
    explicit Bibliothek(const QString& pfad);
    ~Bibliothek();
    Bibliothek(const Bibliothek&) = delete;
    Bibliothek& operator=(const Bibliothek&) = delete;

    bool geladen() const { return m_handle != nullptr; }
    // Why loading failed (empty when it worked).
    const QString& ladefehler() const { return m_ladefehler; }
    void* funktion(const char* name) const;

  private:
    void* m_handle = nullptr;
    QString m_ladefehler;
};

// One transaction response of the library.
class TWormTransactionResponse {
  public:
    TWormTransactionResponse(std::shared_ptr<Bibliothek> bibliothek, WormContext* kontext);
    ~TWormTransactionResponse();
    TWormTransactionResponse(const TWormTransactionResponse&) = delete;
    TWormTransactionResponse& operator=(const TWormTransactionResponse&) = delete;

    WormTransactionResponse* handle() const { return m_antwort; }
    qint64 transactionNumber() const;
    qint64 logTime() const;
    qint64 signatureCounter() const;
    QByteArray signature() const;

  private:
    std::shared_ptr<Bibliothek> m_bibliothek;
    decltype(&::worm_transaction_response_new) m_new = nullptr;
    decltype(&::worm_transaction_response_free) m_free = nullptr;
    decltype(&::worm_transaction_response_transactionNumber) m_transactionNumber = nullptr;
    decltype(&::worm_transaction_response_logTime) m_logTime = nullptr;
    decltype(&::worm_transaction_response_signatureCounter) m_signatureCounter = nullptr;
    decltype(&::worm_transaction_response_signature) m_signature = nullptr;
    WormTransactionResponse* m_antwort = nullptr;
};

struct TTransaktionStart {
    qint64 transaktionsnummer = -1;
    qint64 logzeit = -1; // Unix seconds
    std::shared_ptr<TWormTransactionResponse> antwort;
};

struct TTransaktionEnde {
    int ergebnis = 0; // 0 success, else the library's code
    qint64 signaturzaehler = -1;
    QString signatur; // Base64
    qint64 logzeit = -1;
    std::shared_ptr<TWormTransactionResponse> antwort;
};

struct TInfo {
    int ergebnis = -1; // result of reading the information
    qint64 verbleibendeSignaturen = 0;
    QDateTime zertifikatAblauf;
    int ersAktiv = 0, initialisierung = 0, selbsttestBestanden = 0;
    qint64 firmware = -1, kapazitaet = -1, groesse = -1;
    QString beschreibung, hersteller; // not read
};

// What an export wrote.
struct Exportergebnis {
    int ergebnis = 0;      // the library's result
    QString datei;         // the tar file, when it was written completely
    QString schreibfehler; // the file could not be written
    bool ok() const { return ergebnis == 0 && schreibfehler.isEmpty(); }
};

// The TSE as the register reaches it: the device library loaded at run time,
// every function looked up by name, one method per device operation with the
// library's bytes turned into text. A missing library is no error until a
// method needs a function: then "Funktion nicht gefunden: <name>".
class TTSESwissBit {
  public:
    // Shows and logs a failure text of a transaction call.
    using Melder = std::function<void(const QString&)>;

    explicit TTSESwissBit(const QString& bibliothekspfad, Melder melden = {});
    ~TTSESwissBit();
    TTSESwissBit(const TTSESwissBit&) = delete;
    TTSESwissBit& operator=(const TTSESwissBit&) = delete;

    bool bibliothekGeladen() const { return m_bibliothek->geladen(); }
    const QString& ladefehler() const { return m_bibliothek->ladefehler(); }
    bool initialisiert() const { return m_initialisiert; }

    int Init(const QString& mountpoint);
    void Cleanup();
    int RunSelfTest(const QString& clientId);
    int Login(int benutzer, const QString& pin);
    int ErsEnable();
    int CtssEnable();
    int UpdateTime(const QDateTime& zeit);
    TInfo Info();
    QString PublicKey();
    QString SerialNumber();
    QString LogMessageCertificate();
    TTransaktionStart TransactionStart(const QString& clientId, const QByteArray& prozessdaten,
                                       const QString& prozesstyp);
    TTransaktionEnde TransactionFinish(const QString& clientId, qint64 transaktionsnummer,
                                       const QString& prozesstyp, const QByteArray& prozessdaten);
    // The whole store as "Export_<ddMMyyyyhhmm>.tar" in the folder ("_2", ...
    // when that minute's name is taken); the file is complete and on disk, or
    // not there at all.
    Exportergebnis ExportTar(const QString& ordner, const QDateTime& jetzt = QDateTime::currentDateTime());
    int DeleteStoredData();

    static QString ErrorText(int code);
    // Mount points where a TSE may be plugged in, tried after the configured folder.
    static QStringList standardSuchorte();
    // The first folder holding the file: the configured one, then the mount points.
    static QString FindTseDrive(const QString& dateiname, const QString& konfiguriert,
                                const QStringList& suchorte = standardSuchorte());

  private:
#define TSE_WORM_FUNKTIONEN(X)                                                                               \
    X(worm_init)                                                                                             \
    X(worm_cleanup)                                                                                          \
    X(worm_tse_factoryReset) X(worm_tse_setup) X(worm_tse_runSelfTest) X(worm_user_login)                    \
        X(worm_tse_ers_enable) X(worm_tse_ctss_enable) X(worm_info_new) X(worm_info_read)                    \
            X(worm_transaction_openStore) X(worm_getLogMessageCertificate) X(worm_info_tsePublicKey)         \
                X(worm_info_tseSerialNumber) X(worm_info_remainingSignatures)                                \
                    X(worm_info_isErsInterfaceActive) X(worm_info_initializationState)                       \
                        X(worm_info_hasPassedSelfTest) X(worm_info_firmwareVersion)                          \
                            X(worm_info_tseDescription) X(worm_info_capacity) X(worm_info_size)              \
                                X(worm_transaction_start) X(worm_transaction_finish)                         \
                                    X(worm_export_tar_filtered_time) X(worm_export_tar_filtered_transaction) \
                                        X(worm_export_tar) X(worm_transaction_update)                        \
                                            X(worm_info_certificateExpirationDate)                           \
                                                X(worm_export_deleteStoredData) X(worm_info_free)
#define TSE_WORM_MITGLIED(name) decltype(&::name) m_##name = nullptr;
    TSE_WORM_FUNKTIONEN(TSE_WORM_MITGLIED)
#undef TSE_WORM_MITGLIED

    QByteArray infoBytes(decltype(&::worm_info_tsePublicKey) funktion, const char* name);

    std::shared_ptr<Bibliothek> m_bibliothek;
    Melder m_melden;
    WormContext* m_kontext = nullptr;
    WormInfo* m_info = nullptr;
    bool m_initialisiert = false;
};

} // namespace tse
