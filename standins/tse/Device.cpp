#include "Device.h"

#include "Control.h"
#include "Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>

namespace fs = std::filesystem;

namespace worm {

namespace {

constexpr const char *kMarkerFile = "TSE_COMM.DAT";
constexpr const char *kStateFile = "TSE_STATE.DAT";
constexpr const char *kKeysFile = "TSE_KEYS.PEM";
constexpr const char *kStoreFile = "TSE_LOG.DAT";

constexpr const char *kTransactionLogOid = "0.4.0.127.0.7.3.7.1.1";
constexpr const char *kSystemLogOid = "0.4.0.127.0.7.3.7.1.2";
constexpr const char *kAlgorithmOid = "0.4.0.127.0.7.1.1.4.1.4"; // ecdsa-plain-SHA384

constexpr int kMaxTries = 3;
constexpr unsigned kValidityDays = 5 * 365;
constexpr uint32_t kSignatureLimit = 20'000'000;
constexpr uint64_t kDefaultCapacity = 512ull << 20;
constexpr uint32_t kFirmwareVersion = 10000; // 1.0.0
constexpr const char *kFirmwareText = "1.0.0";
constexpr const char *kDescription = "ORVEN-POS TSE (file-backed)";
constexpr const char *kManufacturer = "ORVEN-POS";
constexpr size_t kMaxClientId = 30;
constexpr size_t kMaxProcessType = 100;
constexpr uint32_t kMaxProcessData = 1u << 20;

// Store record: magic, length of the rest, kind, counter, log time,
// transaction number, who (length-prefixed), then the DER log message.
constexpr unsigned char kRecordMagic = 0xA5;
constexpr size_t kRecordHeader = 1 + 4 + 1 + 4 + 4 + 4 + 1;
constexpr size_t kMinRecordRest = kRecordHeader - 5 + 2; // an empty SEQUENCE
// The largest message is one with the most process data; its other fields are short.
constexpr size_t kMaxRecordRest = kMaxProcessData + 4096;
// A checkpoint lists the open transactions, so it may be larger.
constexpr size_t kMaxCheckpointRest = 64u << 20;
constexpr size_t kSignatureElement = 2 + 2 * kCoordinateSize; // OCTET STRING r||s

void putU32(std::string &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xff);
}

uint32_t getU32(const unsigned char *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

std::string encodeRecord(const LogRecord &r)
{
    std::string rest;
    rest += static_cast<char>(r.kind);
    putU32(rest, r.counter);
    putU32(rest, r.logTime);
    putU32(rest, r.transaction);
    rest += static_cast<char>(r.who.size());
    rest += r.who;
    rest.append(reinterpret_cast<const char *>(r.message.data()), r.message.size());
    std::string out(1, static_cast<char>(kRecordMagic));
    putU32(out, static_cast<uint32_t>(rest.size()));
    return out + rest;
}

// Header and content length of the DER element at p; false when it does not fit in size.
bool derElement(const unsigned char *p, size_t size, size_t &header, size_t &length)
{
    if (size < 2)
        return false;
    length = p[1];
    header = 2;
    if (length & 0x80) {
        const size_t n = length & 0x7f;
        if (n == 0 || n > 4 || size < 2 + n)
            return false;
        length = 0;
        for (size_t i = 0; i < n; ++i)
            length = length << 8 | p[2 + i];
        header += n;
    }
    return header + length <= size;
}

// Archive member names must stay plain file names. "%" is no PrintableString
// character, so the escape cannot be confused with a client id's own text.
std::string fileNamePart(const std::string &s)
{
    std::string out;
    for (char c : s)
        out += c == '/' ? std::string("%2F") : std::string(1, c);
    return out;
}

bool isPrintable(const char *s, size_t maxLength)
{
    if (!s)
        return false;
    const size_t n = std::strlen(s);
    if (n == 0 || n > maxLength)
        return false;
    return std::all_of(s, s + n, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::strchr(" '()+,-./:=?", c) != nullptr;
    });
}

const char *operationName(Kind kind)
{
    switch (kind) {
    case Kind::Start: return "Start";
    case Kind::Update: return "Update";
    case Kind::Finish: return "Finish";
    case Kind::System:
    case Kind::Checkpoint: break;
    }
    return "";
}

} // namespace

std::string logFileName(const LogRecord &r)
{
    std::string name = "Unixt_" + std::to_string(r.logTime) + "_Sig-" + std::to_string(r.counter);
    if (r.kind == Kind::System)
        return name + "_Log-Sys_" + fileNamePart(r.who);
    return name + "_Log-Tra_No-" + std::to_string(r.transaction) + "_" + operationName(r.kind) + "_Client-" +
           fileNamePart(r.who);
}

Device::Device(fs::path mountPoint, int lockFd, int markerFd)
    : mount_(std::move(mountPoint)), lockFd_(lockFd), markerFd_(markerFd)
{
}

Device::~Device()
{
    if (markerFd_ >= 0)
        ::close(markerFd_);
    if (lockFd_ >= 0)
        ::close(lockFd_); // releases the lock
}

int Device::open(const fs::path &mountPoint, std::unique_ptr<Device> &out)
{
    int lockFd = ::open(mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lockFd < 0)
        return WORM_ERROR_NO_WORM_CARD;
    // One user at a time, as with a real device. The lock is on the folder that
    // holds the device's files, so a re-created marker file does not let a second
    // user in while the first still works with the same counters.
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(lockFd);
        return error == EWOULDBLOCK ? WORM_ERROR_TIMEOUT : WORM_ERROR_IO;
    }
    int markerFd = ::open((mountPoint / kMarkerFile).c_str(), O_RDONLY | O_CLOEXEC);
    if (markerFd < 0) {
        ::close(lockFd);
        return WORM_ERROR_NO_WORM_CARD;
    }
    std::unique_ptr<Device> dev(new Device(mountPoint, lockFd, markerFd));
    const int rc = dev->start();
    if (rc == WORM_ERROR_NOERROR)
        out = std::move(dev);
    return rc;
}

bool Device::markerUnchanged() const
{
    // The open descriptor keeps the old inode alive, so a new marker file never
    // gets its number.
    struct stat held {}, current {};
    return ::fstat(markerFd_, &held) == 0 && ::stat((mount_ / kMarkerFile).c_str(), &current) == 0 &&
           current.st_dev == held.st_dev && current.st_ino == held.st_ino;
}

int Device::start()
{
    std::error_code ec;
    const bool hasState = fs::exists(mount_ / kStateFile, ec);
    const bool hasKeys = !ec && fs::exists(mount_ / kKeysFile, ec);
    const bool hasStore = !ec && fs::exists(mount_ / kStoreFile, ec);
    if (ec)
        return WORM_ERROR_IO;
    if (hasState)
        return load();
    if (hasKeys)
        return rebuildState();
    // Without keys the device was never completely set up: its store holds at most
    // the initialisation message of that attempt. Anything more is a device that
    // lost its keys; its messages stay untouched.
    if (hasStore) {
        StoreScan scan;
        if (!scanStore(scan) || scan.damaged || scan.checkpoint || scan.records.size() > 1 ||
            (scan.records.size() == 1 && scan.records.front().who != "initialize"))
            return WORM_ERROR_IO;
    }
    return initialiseFresh();
}

int Device::initialiseFresh()
{
    KeyMaterial km;
    if (!generateKeyMaterial(km, kValidityDays))
        return WORM_ERROR_IO;
    const std::string pem = keyMaterialToPem(km);
    if (pem.empty())
        return WORM_ERROR_IO;
    keys_ = std::move(km);
    publicKey_ = uncompressedPoint(keys_.tseKey.get());
    serial_ = sha256(publicKey_.data(), publicKey_.size());
    state_ = State{};
    storeSize_ = 0;
    firstStoredCounter_ = 0;
    // Store first, then the keys: from the keys on, the state can be rebuilt from
    // the store, so a crash before the state file is written loses nothing.
    if (!writeFileAtomically(mount_ / kStoreFile, ""))
        return WORM_ERROR_IO;
    der::Bytes fields = der::text(der::context(0), "initialize");
    der::append(fields, der::tlv(der::context(1), der::text(der::PrintableString, kDescription)));
    LogRecord rec;
    int rc = appendLog(Kind::System, "initialize", 0, fields, rec);
    if (rc != WORM_ERROR_NOERROR)
        return rc;
    if (!writeFileAtomically(mount_ / kKeysFile, pem))
        return WORM_ERROR_IO;
    return saveState() ? WORM_ERROR_NOERROR : WORM_ERROR_IO;
}

bool Device::loadKeys()
{
    std::string pem;
    if (!readFile(mount_ / kKeysFile, pem) || !keyMaterialFromPem(pem, keys_))
        return false;
    publicKey_ = uncompressedPoint(keys_.tseKey.get());
    if (publicKey_.empty())
        return false;
    serial_ = sha256(publicKey_.data(), publicKey_.size());
    return true;
}

bool Device::parseState(const std::string &text, State &state)
{
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        try {
            if (key == "pin")
                state.pin = value;
            else if (key == "tries")
                state.tries = std::stoi(value);
            else if (key == "signatureCounter")
                state.counter = static_cast<uint32_t>(std::stoul(value));
            else if (key == "transactionNumber")
                state.transaction = static_cast<uint32_t>(std::stoul(value));
            else if (key == "exportedUpTo")
                state.exportedUpTo = static_cast<uint32_t>(std::stoul(value));
            else if (key == "lastLogTime")
                state.lastLogTime = static_cast<uint32_t>(std::stoul(value));
            else if (key == "open") {
                const auto space = value.find(' ');
                state.open[static_cast<uint32_t>(std::stoul(value.substr(0, space)))] =
                    space == std::string::npos ? std::string() : value.substr(space + 1);
            }
        } catch (const std::exception &) {
            return false;
        }
    }
    return true;
}

int Device::load()
{
    std::string text;
    if (!readFile(mount_ / kStateFile, text) || !parseState(text, state_) || !loadKeys())
        return WORM_ERROR_IO;
    StoreScan scan;
    if (!scanStore(scan) || scan.damaged)
        return WORM_ERROR_IO;
    // Every message the state has counted must still be there, and only exported
    // ones may be missing at the front. Otherwise the store was damaged or cut, and
    // signing on would hide that: refuse and leave everything as it is.
    const uint32_t last = !scan.records.empty() ? scan.records.back().counter
                          : scan.checkpoint     ? scan.checkpoint->counter
                                                : state_.exportedUpTo;
    const uint32_t first = !scan.records.empty() ? scan.records.front().counter : last + 1;
    if (last < state_.counter || first > state_.exportedUpTo + 1)
        return WORM_ERROR_IO;
    if (!scan.records.empty() && !signedByThisDevice(scan.records.back()))
        return WORM_ERROR_IO;
    // A crash while appending leaves the beginning of one more record at the end.
    // Its message was never confirmed to anyone; drop it.
    if (scan.tornTail && !truncateFile(mount_ / kStoreFile, scan.validSize))
        return WORM_ERROR_IO;
    adoptStore(scan);
    reconcile(scan.records);
    return WORM_ERROR_NOERROR;
}

// The state file is gone, keys and store are there. The store holds every message
// since the initialisation, or a checkpoint of what deletions removed, so the
// counters, the last transaction number and the open transactions follow from it.
// The PIN and its tries cannot: they start as on a new device.
int Device::rebuildState()
{
    if (!loadKeys())
        return WORM_ERROR_IO;
    StoreScan scan;
    if (!scanStore(scan) || scan.damaged)
        return WORM_ERROR_IO;
    State rebuilt;
    if (scan.checkpoint) {
        const der::Bytes &m = scan.checkpoint->message; // SEQUENCE { OCTET STRING state }
        size_t header = 0, length = 0, innerHeader = 0, innerLength = 0;
        if (!derElement(m.data(), m.size(), header, length) ||
            !derElement(m.data() + header, length, innerHeader, innerLength) || m[header] != der::OctetString ||
            !parseState(std::string(m.begin() + header + innerHeader, m.begin() + header + innerHeader + innerLength),
                        rebuilt))
            return WORM_ERROR_IO;
        const uint32_t lastStored = scan.records.empty() ? scan.checkpoint->counter : scan.records.back().counter;
        if (rebuilt.counter < scan.checkpoint->counter || rebuilt.counter > lastStored)
            return WORM_ERROR_IO;
        rebuilt.pin = State{}.pin;
        rebuilt.tries = State{}.tries;
    } else if (scan.records.empty() || scan.records.front().counter != 1) {
        // Messages are missing at the front and nothing tells what they held.
        return WORM_ERROR_IO;
    }
    if (!scan.records.empty() && !signedByThisDevice(scan.records.back()))
        return WORM_ERROR_IO;
    if (scan.tornTail && !truncateFile(mount_ / kStoreFile, scan.validSize))
        return WORM_ERROR_IO;
    state_ = std::move(rebuilt);
    adoptStore(scan);
    reconcile(scan.records);
    return saveState() ? WORM_ERROR_NOERROR : WORM_ERROR_IO;
}

void Device::adoptStore(const StoreScan &scan)
{
    storeSize_ = scan.validSize;
    firstStoredCounter_ = scan.records.empty() ? 0 : scan.records.front().counter;
}

bool Device::signedByThisDevice(const LogRecord &r) const
{
    const der::Bytes &m = r.message;
    size_t header = 0, length = 0;
    if (!derElement(m.data(), m.size(), header, length) || header + length != m.size() ||
        length < kSignatureElement)
        return false;
    const auto signature = m.end() - kSignatureElement;
    if (signature[0] != der::OctetString || signature[1] != 2 * kCoordinateSize)
        return false;
    return verifyPlain(keys_.tseKey.get(), der::Bytes(m.begin() + header, signature),
                       der::Bytes(signature + 2, m.end()));
}

// Messages are stored before the state file is written; a crash in between
// leaves messages the state does not know yet, so replay them.
void Device::reconcile(const std::vector<LogRecord> &records)
{
    bool changed = false;
    for (const auto &r : records) {
        if (r.counter <= state_.counter)
            continue;
        changed = true;
        state_.counter = r.counter;
        state_.lastLogTime = std::max(state_.lastLogTime, r.logTime);
        if (r.kind == Kind::Start) {
            state_.transaction = std::max(state_.transaction, r.transaction);
            state_.open[r.transaction] = r.who;
        } else if (r.kind == Kind::Finish) {
            state_.open.erase(r.transaction);
        }
    }
    if (changed)
        saveState();
}

std::string Device::stateText(const State &state, bool withUser)
{
    std::string text = "version=1\n";
    if (withUser) {
        text += "pin=" + state.pin + "\n";
        text += "tries=" + std::to_string(state.tries) + "\n";
    }
    text += "signatureCounter=" + std::to_string(state.counter) + "\n";
    text += "transactionNumber=" + std::to_string(state.transaction) + "\n";
    text += "exportedUpTo=" + std::to_string(state.exportedUpTo) + "\n";
    text += "lastLogTime=" + std::to_string(state.lastLogTime) + "\n";
    for (const auto &[number, client] : state.open)
        text += "open=" + std::to_string(number) + " " + client + "\n";
    return text;
}

bool Device::saveState() const { return writeFileAtomically(mount_ / kStateFile, stateText(state_, true)); }

// Every field of a record is checked as far as it is there: a crash while
// appending leaves the beginning of a valid record, so a short last record is
// torn only if what there is of it fits. Anything else is damage.
bool Device::scanStore(StoreScan &scan, std::optional<uintmax_t> limit) const
{
    std::string raw;
    if (!readFile(mount_ / kStoreFile, raw))
        return false;
    if (limit) {
        if (raw.size() < *limit) {
            scan.damaged = true;
            return true;
        }
        raw.resize(*limit);
    }
    const auto *p = reinterpret_cast<const unsigned char *>(raw.data());
    size_t pos = 0;
    while (pos < raw.size()) {
        const unsigned char *rec = p + pos;
        const unsigned char *rest = rec + 5;
        const size_t left = raw.size() - pos;
        const size_t restSize = left >= 5 ? getU32(rec + 1) : 0;
        const size_t have = left >= 5 ? std::min(left - 5, restSize) : 0; // of the rest
        const bool complete = left >= 5 && have == restSize;
        const bool checkpoint = have >= 1 && rest[0] == static_cast<unsigned char>(Kind::Checkpoint);
        const uint32_t expected = !scan.records.empty() ? scan.records.back().counter + 1
                                  : scan.checkpoint     ? scan.checkpoint->counter + 1
                                                        : 0; // the first: any
        bool ok = rec[0] == kRecordMagic;
        if (ok && left >= 5)
            ok = restSize >= kMinRecordRest &&
                 restSize <= (pos == 0 && (have == 0 || checkpoint) ? kMaxCheckpointRest : kMaxRecordRest);
        // Only the first record may be a checkpoint.
        if (ok && have >= 1)
            ok = rest[0] <= static_cast<unsigned char>(Kind::Checkpoint) && (!checkpoint || pos == 0);
        // Counters go without gaps; a torn record's counter is not relied on.
        if (ok && complete && !checkpoint) {
            const uint32_t counter = getU32(rest + 1);
            ok = counter != 0 && (expected == 0 || counter == expected);
        }
        const size_t fixed = have >= 14 ? kRecordHeader - 5 + rest[13] : 0;
        if (ok && fixed)
            ok = fixed + 2 <= restSize;
        if (ok && fixed && have >= fixed + 2) {
            // The message's DER header, once its length bytes are there, must fill the record exactly.
            const size_t lengthBytes = rest[fixed + 1] & 0x80 ? rest[fixed + 1] & 0x7f : 0;
            size_t header = 0, length = 0;
            ok = rest[fixed] == der::Sequence;
            if (ok && (complete || have >= fixed + 2 + lengthBytes))
                ok = derElement(rest + fixed, restSize - fixed, header, length) && header + length == restSize - fixed;
        }
        if (!ok) {
            scan.damaged = true;
            break;
        }
        if (!complete) {
            scan.tornTail = true;
            break;
        }
        LogRecord r;
        r.kind = static_cast<Kind>(rest[0]);
        r.counter = getU32(rest + 1);
        r.logTime = getU32(rest + 5);
        r.transaction = getU32(rest + 9);
        r.who.assign(reinterpret_cast<const char *>(rest + 14), fixed - 14);
        r.message.assign(rest + fixed, rest + restSize);
        if (checkpoint)
            scan.checkpoint = std::move(r);
        else
            scan.records.push_back(std::move(r));
        pos += 5 + restSize;
        scan.validSize = pos;
    }
    return true;
}

uint32_t Device::now() const
{
    uint32_t t;
    if (timeBase_) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - timeSetAt_).count();
        t = *timeBase_ + static_cast<uint32_t>(elapsed);
    } else {
        t = static_cast<uint32_t>(std::time(nullptr));
    }
    // Log times never go back, even when the time is set back.
    return std::max(t, state_.lastLogTime);
}

uint64_t Device::capacity() const { return Control(mount_).capacity().value_or(kDefaultCapacity); }

der::Bytes Device::signedMessage(Kind kind, const der::Bytes &fields, uint32_t counter, uint32_t logTime,
                                 der::Bytes &signature) const
{
    der::Bytes tbs = der::integer(2);
    der::append(tbs, der::oid(kind == Kind::System ? kSystemLogOid : kTransactionLogOid));
    der::append(tbs, fields);
    der::append(tbs, der::tlv(der::OctetString, serial_));
    der::append(tbs, der::tlv(der::Sequence, der::oid(kAlgorithmOid)));
    der::append(tbs, der::integer(counter));
    der::append(tbs, der::integer(logTime));
    if (!signPlain(keys_.tseKey.get(), tbs, signature))
        return {};
    der::append(tbs, der::tlv(der::OctetString, signature));
    return der::tlv(der::Sequence, tbs);
}

int Device::appendLog(Kind kind, const std::string &who, uint32_t number, const der::Bytes &fields, LogRecord &out)
{
    if (state_.counter >= kSignatureLimit)
        return WORM_ERROR_STORE_FULL;
    der::Bytes signature;
    LogRecord r;
    r.kind = kind;
    r.counter = state_.counter + 1;
    r.logTime = now();
    r.transaction = number;
    r.who = who;
    r.message = signedMessage(kind, fields, r.counter, r.logTime, signature);
    if (r.message.empty())
        return WORM_ERROR_IO;
    const std::string bytes = encodeRecord(r);
    // Room for system logs is kept back, so a full device can still start up and be emptied.
    if (kind != Kind::System && storeSize_ + bytes.size() > capacity())
        return WORM_ERROR_STORE_FULL;
    // Written at the end of what this context knows: a failed earlier write is overwritten.
    if (!writeDurablyAt(mount_ / kStoreFile, storeSize_, bytes))
        return WORM_ERROR_IO;
    storeSize_ += bytes.size();
    if (firstStoredCounter_ == 0)
        firstStoredCounter_ = r.counter;
    state_.counter = r.counter;
    state_.lastLogTime = r.logTime;
    out = std::move(r);
    return WORM_ERROR_NOERROR;
}

int Device::factoryReset()
{
    if (!loggedIn_)
        return WORM_ERROR_INVALID_PARAMETER;
    // The state goes first: a crash right after it leaves the old device, its
    // state rebuilt from the store. Once the keys are gone it is no device anymore.
    std::error_code ec;
    for (const char *file : {kStateFile, kKeysFile}) {
        fs::remove(mount_ / file, ec);
        if (ec)
            return WORM_ERROR_IO;
    }
    loggedIn_ = selfTestPassed_ = ersActive_ = ctssActive_ = false;
    timeBase_.reset();
    return initialiseFresh();
}

int Device::setup(const std::string &pin)
{
    if (pin.empty() || pin.size() > 64)
        return WORM_ERROR_INVALID_PARAMETER;
    State next = state_;
    next.pin = pin;
    next.tries = kMaxTries;
    std::swap(state_, next);
    if (!saveState()) {
        std::swap(state_, next);
        return WORM_ERROR_IO;
    }
    loggedIn_ = false;
    return WORM_ERROR_NOERROR;
}

int Device::runSelfTest(const std::string &clientId)
{
    if (!isPrintable(clientId.c_str(), kMaxClientId))
        return WORM_ERROR_INVALID_PARAMETER;
    selfTestPassed_ = false;
    const der::Bytes probe = der::text(der::PrintableString, "selfTest " + clientId);
    der::Bytes signature;
    EVP_PKEY *caPublic = X509_get0_pubkey(keys_.caCert.get());
    if (X509_check_private_key(keys_.tseCert.get(), keys_.tseKey.get()) != 1 || !caPublic ||
        X509_verify(keys_.tseCert.get(), caPublic) != 1 || !signPlain(keys_.tseKey.get(), probe, signature) ||
        !verifyPlain(X509_get0_pubkey(keys_.tseCert.get()), probe, signature))
        return WORM_ERROR_IO;
    der::Bytes fields = der::text(der::context(0), "selfTest");
    der::append(fields, der::tlv(der::context(1), der::text(der::PrintableString, clientId)));
    LogRecord rec;
    int rc = appendLog(Kind::System, "selfTest", 0, fields, rec);
    if (rc != WORM_ERROR_NOERROR)
        return rc;
    if (!saveState())
        return WORM_ERROR_IO;
    selfTestPassed_ = true;
    return WORM_ERROR_NOERROR;
}

int Device::login(int user, const std::string &pin, int *remainingRetries)
{
    if (user != WORM_USER_1 || pin.empty())
        return WORM_ERROR_INVALID_PARAMETER;
    if (state_.tries <= 0) {
        if (remainingRetries)
            *remainingRetries = 0;
        return WORM_ERROR_INVALID_PARAMETER;
    }
    const bool match =
        pin.size() == state_.pin.size() && CRYPTO_memcmp(pin.data(), state_.pin.data(), pin.size()) == 0;
    const int before = state_.tries;
    state_.tries = match ? kMaxTries : state_.tries - 1;
    if (state_.tries != before && !saveState()) {
        state_.tries = before;
        return WORM_ERROR_IO;
    }
    if (remainingRetries)
        *remainingRetries = state_.tries;
    loggedIn_ = match;
    return match ? WORM_ERROR_NOERROR : WORM_ERROR_INVALID_PARAMETER;
}

int Device::ersEnable()
{
    ersActive_ = true;
    return WORM_ERROR_NOERROR;
}

int Device::ctssEnable()
{
    ctssActive_ = true;
    return WORM_ERROR_NOERROR;
}

int Device::updateTime(uint32_t unixTime)
{
    if (!loggedIn_)
        return WORM_ERROR_INVALID_PARAMETER;
    const auto previousBase = timeBase_;
    const auto previousAt = timeSetAt_;
    timeBase_ = unixTime;
    timeSetAt_ = std::chrono::steady_clock::now();
    der::Bytes fields = der::text(der::context(0), "updateTime");
    der::append(fields, der::tlv(der::context(1), der::integer(unixTime)));
    LogRecord rec;
    int rc = appendLog(Kind::System, "updateTime", 0, fields, rec);
    if (rc == WORM_ERROR_NOERROR && !saveState())
        rc = WORM_ERROR_IO;
    if (rc != WORM_ERROR_NOERROR) {
        timeBase_ = previousBase;
        timeSetAt_ = previousAt;
    }
    return rc;
}

int Device::certificate(std::string &pem) const
{
    pem = certificatePem(keys_.tseCert.get());
    return pem.empty() ? WORM_ERROR_IO : WORM_ERROR_NOERROR;
}

int Device::info(InfoValues &out) const
{
    out.remainingSignatures = kSignatureLimit - std::min(state_.counter, kSignatureLimit);
    out.ersActive = ersActive_ ? 1 : 0;
    out.initialized = 1;
    out.selfTestPassed = selfTestPassed_ ? 1 : 0;
    out.firmwareVersion = kFirmwareVersion;
    out.capacity = capacity();
    out.size = storeSize_;
    out.expiration = Control(mount_).expiration().value_or(certificateExpiry(keys_.tseCert.get()));
    out.publicKey = publicKey_;
    out.serial = serial_;
    out.description = kDescription;
    return WORM_ERROR_NOERROR;
}

int Device::transaction(Kind kind, const char *clientId, uint32_t number, const unsigned char *processData,
                        uint32_t processDataLength, const char *processType, LogRecord &signedLog,
                        der::Bytes &signature)
{
    if (!loggedIn_ || !selfTestPassed_ || !timeBase_)
        return WORM_ERROR_INVALID_PARAMETER;
    if (!isPrintable(clientId, kMaxClientId) || !isPrintable(processType, kMaxProcessType) ||
        (processData == nullptr && processDataLength != 0) || processDataLength > kMaxProcessData)
        return WORM_ERROR_INVALID_PARAMETER;
    if (kind == Kind::Start) {
        number = state_.transaction + 1;
    } else {
        const auto open = state_.open.find(number);
        if (open == state_.open.end() || open->second != clientId)
            return WORM_ERROR_INVALID_PARAMETER;
    }
    const std::string operation = std::string(operationName(kind)) + "Transaction";
    der::Bytes fields = der::text(der::context(0), operation);
    der::append(fields, der::text(der::context(1), clientId));
    der::append(fields, der::tlv(der::context(2), processData, processDataLength));
    der::append(fields, der::text(der::context(3), processType));
    der::append(fields, der::integer(number, der::context(5)));

    int rc = appendLog(kind, clientId, number, fields, signedLog);
    if (rc != WORM_ERROR_NOERROR)
        return rc;
    if (kind == Kind::Start) {
        state_.transaction = number;
        state_.open[number] = clientId;
    } else if (kind == Kind::Finish) {
        state_.open.erase(number);
    }
    // On failure the message is still stored; the next start replays it from the store.
    if (!saveState())
        return WORM_ERROR_IO;
    // The signature is the last element of the message.
    signature.assign(signedLog.message.end() - 2 * kCoordinateSize, signedLog.message.end());
    return WORM_ERROR_NOERROR;
}

int Device::exportTar(const ExportFilter &filter, WormExportTarCallback callback, void *callbackData)
{
    if (!callback || (filter.mode != ExportFilter::All && filter.from > filter.to))
        return WORM_ERROR_INVALID_PARAMETER;
    StoreScan scan;
    if (!scanStore(scan, storeSize_) || !scan.clean())
        return WORM_ERROR_IO;

    const uint32_t exportTime = static_cast<uint32_t>(std::time(nullptr));
    std::vector<TarMember> members;
    const std::string infoLine = std::string("\"description:\",\"") + kDescription + "\",\"manufacturer:\",\"" +
                                 kManufacturer + "\",\"version:\",\"" + kFirmwareText + "\"\n";
    members.push_back({"info.csv", der::Bytes(infoLine.begin(), infoLine.end()), exportTime});
    for (X509 *cert : {keys_.tseCert.get(), keys_.caCert.get()}) {
        const auto point = uncompressedPoint(X509_get0_pubkey(cert));
        members.push_back({upperHex(sha256(point.data(), point.size())) + "_X509.der", certificateDer(cert), exportTime});
    }

    std::set<std::string> names;
    uint32_t lastExported = 0;
    for (auto &r : scan.records) {
        const bool isTransaction = r.kind != Kind::System;
        bool wanted = true;
        if (filter.mode == ExportFilter::Time)
            wanted = r.logTime >= filter.from && r.logTime <= filter.to;
        else if (filter.mode == ExportFilter::Transaction)
            wanted = isTransaction && r.transaction >= filter.from && r.transaction <= filter.to;
        if (filter.client && filter.mode != ExportFilter::All)
            wanted = wanted && isTransaction && r.who == *filter.client;
        if (!wanted)
            continue;
        const std::string base = logFileName(r);
        std::string name = base + ".log";
        for (int n = 1; !names.insert(name).second; ++n)
            name = base + "_Fc-" + std::to_string(n) + ".log";
        members.push_back({name, std::move(r.message), r.logTime});
        lastExported = r.counter;
    }

    const int rc = writeTar(members, callback, callbackData);
    if (rc == WORM_ERROR_NOERROR && filter.mode == ExportFilter::All && lastExported > state_.exportedUpTo) {
        const uint32_t before = state_.exportedUpTo;
        state_.exportedUpTo = lastExported;
        if (!saveState()) {
            state_.exportedUpTo = before;
            return WORM_ERROR_IO;
        }
    }
    return rc;
}

int Device::deleteStoredData()
{
    if (!loggedIn_)
        return WORM_ERROR_INVALID_PARAMETER;
    if (firstStoredCounter_ == 0)
        return WORM_ERROR_NOERROR;
    // Only what a complete export has delivered may go.
    if (state_.exportedUpTo < firstStoredCounter_)
        return WORM_ERROR_EXPORT_NOT_INITIALIZED;
    StoreScan scan;
    if (!scanStore(scan, storeSize_) || !scan.clean())
        return WORM_ERROR_IO;
    // The checkpoint keeps what the removed messages told: without the state file
    // the store alone still gives the counters and the open transactions.
    LogRecord checkpoint;
    checkpoint.kind = Kind::Checkpoint;
    checkpoint.counter = state_.exportedUpTo; // the last one removed
    checkpoint.logTime = state_.lastLogTime;
    checkpoint.transaction = state_.transaction;
    checkpoint.message = der::tlv(der::Sequence, der::text(der::OctetString, stateText(state_, false)));
    if (checkpoint.message.size() + kRecordHeader > kMaxCheckpointRest)
        return WORM_ERROR_IO;
    std::string kept = encodeRecord(checkpoint);
    uint32_t first = 0;
    for (const auto &r : scan.records) {
        if (r.counter <= state_.exportedUpTo)
            continue;
        if (first == 0)
            first = r.counter;
        kept += encodeRecord(r);
    }
    if (!writeFileAtomically(mount_ / kStoreFile, kept))
        return WORM_ERROR_IO;
    storeSize_ = kept.size();
    firstStoredCounter_ = first;
    return WORM_ERROR_NOERROR;
}

} // namespace worm
