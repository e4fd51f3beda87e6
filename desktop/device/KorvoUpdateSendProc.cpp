/*
 * Runs a firmware flash over the shared device port. UpdateProcStrBin reads the package file,
 * passes it through firmware::scramble and checks it, then sends one or two sections through
 * SendProcPFile. SendProcPFile hands each section to firmware::runPass, with
 * DevicePort::mySendData as the exchange. Progress and outcome go out as "UpdateDataPro"
 * notifications whose "proInfo" map carries process, status and, when given, path. Background
 * reads stay off the port until the flash returns, and every failure posts a failed status and
 * closes the port.
 */
#include "KorvoUpdateSendProc.h"

#include "DevicePort.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "package.h"

#include <QVariantMap>

#include <mutex>

const char* const kUpdateDataPro = "UpdateDataPro";
const char* const kProInfoKey = "proInfo";
const char* const kProcessKey = "process";
const char* const kPathKey = "path";
const char* const kStatusKey = "status";

namespace {
// The block index travels as 16 bits, so a section may have at most this many blocks (the last one short).
constexpr uint64_t kMaxBlocks = 65536;

// The timing is set from one thread and read by the flash worker; each timing() call hands back a
// copy taken under this lock.
std::mutex g_timingMutex;
KorvoUpdateSendProc::Timing g_timing;

// Keeps background reads off the port for the whole flash.
struct ExclusiveUse {
    // Runs before the first exchange, and its destructor runs on every return of UpdateProcStrBin,
    // failures included; by then updateFail has already closed the port.
    ExclusiveUse() { DevicePort::sharedManager().beginExclusive(); }
    ~ExclusiveUse() { DevicePort::sharedManager().endExclusive(); }
};

void logFailure(const QString& path, const std::string& why) {
    syslogline::write("Flash of " + path.toStdString() + " failed: " + why);
}
} // namespace

void KorvoUpdateSendProc::setTiming(const Timing& timing) {
    std::lock_guard<std::mutex> lock(g_timingMutex);
    g_timing = timing;
}

KorvoUpdateSendProc::Timing KorvoUpdateSendProc::timing() {
    std::lock_guard<std::mutex> lock(g_timingMutex);
    return g_timing;
}

void KorvoUpdateSendProc::didPostUpdateData(int32_t status, float pro, const QString& path) {
    QVariantMap info;
    info.insert(kProcessKey, pro);
    // Only a null path leaves out the path key; an empty one is still sent.
    if (!path.isNull()) info.insert(kPathKey, path);
    info.insert(kStatusKey, status);
    NotificationCenter::defaultCenter().post(kUpdateDataPro, nullptr, {{kProInfoKey, info}});
}

int KorvoUpdateSendProc::updateFail(const QString& path) {
    // Progress is reported as 0 with the failed status, and the port is closed, so the next use
    // must open it again.
    didPostUpdateData(kUpdateStatusFailed, 0.0f, path);
    DevicePort::sharedManager().closeSerialPort();
    return -1;
}

int KorvoUpdateSendProc::SendProcPFile(const uint8_t* pFile, const uint8_t* EnterCmd, const uint8_t* EraseCmd,
                                       int32_t iTotal, uint32_t uiAddr, int iFlag, const QString& paht) {
    // Example: with iTotal one byte short of 65536 whole blocks the quotient is 65535, so the
    // section passes with its last block short; at exactly 65536 blocks it is refused.
    if (iTotal < 0 || uint64_t(iTotal) / firmware::kBlockSize >= kMaxBlocks) {
        logFailure(paht, "section too large for the block index");
        return updateFail(paht);
    }
    firmware::Frame9 enter, erase;
    // EnterCmd and EraseCmd must each hold at least as many bytes as the frame.
    std::copy(EnterCmd, EnterCmd + enter.size(), enter.begin());
    std::copy(EraseCmd, EraseCmd + erase.size(), erase.begin());
    DevicePort& port = DevicePort::sharedManager();
    // Adapts runPass's argument order to mySendData's, passing the reply rule through.
    const firmware::Exchange exchange = [&port](const uint8_t* frame, long long length, uint32_t timeoutMs,
                                                const firmware::ReplyRule& rule, uint8_t* reply) {
        return port.mySendData(frame, length, timeoutMs, reply, rule);
    };
    // The progress callback posts a running status with each fraction runPass reports.
    const firmware::PassResult r =
        firmware::runPass(exchange, pFile, uint32_t(iTotal), enter, erase, uiAddr, iFlag, timing().timeouts,
                          [&paht](float p) { didPostUpdateData(kUpdateStatusRunning, p, paht); });
    if (r.ok) return 0;
    std::string why = std::string("no accepted reply to ") + firmware::passStepName(r.failedAt);
    // Only the block steps name a block, so other steps log just the step name.
    if (r.failedAt == firmware::PassStep::BlockHeader || r.failedAt == firmware::PassStep::BlockData)
        why += " of block " + std::to_string(r.failedBlock);
    logFailure(paht, why);
    return updateFail(paht);
}

int KorvoUpdateSendProc::UpdateProcStrBin(const QString& path, const std::function<void()>& succeeded) {
    // The running status at 0 is posted before the file is read, so even a file that cannot be
    // read is seen to start and then fail.
    didPostUpdateData(kUpdateStatusRunning, 0.0f, path);
    ExclusiveUse exclusive;

    firmware::Bytes bytes;
    if (path.isEmpty() || !firmware::readWholeFile(path.toStdString(), bytes)) {
        logFailure(path, "the file cannot be read");
        return updateFail(path);
    }
    firmware::scramble(bytes);
    const firmware::UpdatePackage pkg = firmware::checkPackage(bytes.data(), bytes.size());
    if (!pkg.ok) {
        logFailure(path, pkg.error);
        return updateFail(path);
    }

    const auto program = firmware::Section::Program;
    const auto data = firmware::Section::Data;
    int first;
    // Flags 1 and 2 send the program or the data section alone. Any other value sends the program
    // first, and only 3 also sends the data section after the pause.
    if (pkg.sectionFlags == 1) {
        first = SendProcPFile(bytes.data() + pkg.programOffset, firmware::EnterCmd(program).data(),
                              firmware::EraseCmd(program).data(), int32_t(pkg.programLength), firmware::kProgramBase, 1,
                              path);
    } else if (pkg.sectionFlags == 2) {
        first = SendProcPFile(bytes.data() + pkg.dataOffset, firmware::EnterCmd(data).data(),
                              firmware::EraseCmd(data).data(), int32_t(pkg.dataLength), firmware::kDataBase, 1, path);
    } else {
        first = SendProcPFile(bytes.data() + pkg.programOffset, firmware::EnterCmd(program).data(),
                              firmware::EraseCmd(program).data(), int32_t(pkg.programLength), firmware::kProgramBase, 2,
                              path);
    }
    if (first < 0) return updateFail(path);
    // With flags 3, success is reported only after the second pass.
    if (pkg.sectionFlags != 3 && succeeded) succeeded();

    // A stop during the pause ends the wait; a second pass then fails at its first step.
    DevicePort::sharedManager().pauseUnlessAborted(timing().pauseAfterPassMs);

    if (pkg.sectionFlags == 3) {
        const int second =
            SendProcPFile(bytes.data() + pkg.dataOffset, firmware::EnterCmd(data).data(),
                          firmware::EraseCmd(data).data(), int32_t(pkg.dataLength), firmware::kDataBase, 3, path);
        if (second < 0) return updateFail(path);
        if (succeeded) succeeded();
    }
    didPostUpdateData(kUpdateStatusDone, 1.0f, path);
    return 0;
}
