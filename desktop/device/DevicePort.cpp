#include "DevicePort.h"

#include "BackgroundReader.h"
#include "IOKitTool.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "frames.h"
#include "line.h"
#include "serial.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

const char* const kDidGetReceiveData = "didGetReceiveData";
const char* const kDidGetPrintData = "didGetPrintData";
const char* const kReceiveDataKey = "ReceiveData";
const char* const kSerialPortNotOpen = "Serial port is not open";

namespace {
// Frames are written in chunks of at most this many bytes.
constexpr long long kWriteChunk = 4096;
// Once the first reply bytes are in, how long to wait for the rest of a reply that arrives in pieces.
constexpr int kReplyGatherMs = 50;
// A background read takes all that is waiting: the line brings 11.5 KB a second, and the kernel holds tens of
// kilobytes for a reader that comes late. A bound all the same, should a line deliver without end.
constexpr size_t kReadLimit = 1024 * 1024;

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string hexBytes(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[uint8_t(c) >> 4];
        out += digits[uint8_t(c) & 0xF];
    }
    return out;
}

using Pieces = std::vector<firmware::LineSorter::Piece>;

// Appends more to pieces; report text that continues report text joins it.
void append(Pieces& pieces, Pieces&& more) {
    for (firmware::LineSorter::Piece& piece : more) {
        if (!pieces.empty() && piece.kind == firmware::LineSorter::Kind::Report &&
            pieces.back().kind == firmware::LineSorter::Kind::Report)
            pieces.back().bytes += piece.bytes;
        else
            pieces.push_back(std::move(piece));
    }
}

// Posts what was read, piece by piece in the order it came, each under the name of what it is.
void deliver(const Pieces& pieces) {
    for (const firmware::LineSorter::Piece& piece : pieces) {
        if (piece.kind == firmware::LineSorter::Kind::Reply) {
            syslogline::write("The scan tool sent the reply " + hexBytes(piece.bytes) +
                              " after its exchange had ended; it was dropped, not taken for report text.");
            continue;
        }
        const QByteArray data(piece.bytes.data(), int(piece.bytes.size()));
        NotificationCenter::defaultCenter().post(piece.kind == firmware::LineSorter::Kind::Report ? kDidGetPrintData
                                                                                                  : kDidGetReceiveData,
                                                 nullptr, {{kReceiveDataKey, data}});
    }
}
} // namespace

DevicePort& DevicePort::sharedManager() {
    // Never destroyed: worker threads may still use it while the program exits.
    static DevicePort* instance = new DevicePort;
    return *instance;
}

DevicePort::DevicePort() {
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) m_wake[0] = m_wake[1] = -1;
}

DevicePort::~DevicePort() {
    closeSerialPort();
    if (m_wake[0] >= 0) ::close(m_wake[0]);
    if (m_wake[1] >= 0) ::close(m_wake[1]);
}

QString DevicePort::devicePath() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devicePath;
}

QStringList DevicePort::portDevices() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_portDevices;
}

QString DevicePort::postName() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_postName;
}

void DevicePort::setPostName(const QString& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_postName = name;
}

QString DevicePort::curName() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_curName;
}

void DevicePort::setCurName(const QString& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_curName = name;
}

const BackgroundReader* DevicePort::fileHandle() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fileHandle.get();
}

void DevicePort::openSerialPort() {
    const QStringList devices = IOKitTool::availableSerialDevices();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd.load() != -1) { // callers close first; never leak a descriptor if one forgot
        m_fileHandle.reset();
        ++m_readerGeneration;
        m_sorter.clear();
        m_identWanted = false;
        IOKitTool::closeSerialDevice(m_fd.exchange(-1));
    }
    m_portDevices = devices;
    m_devicePath = IOKitTool::scanToolDevice(devices);
    m_openError.store(0);
    if (m_devicePath.isEmpty()) return;
    const int fd = IOKitTool::openSerialDevice(m_devicePath);
    if (fd < 0) {
        const int err = errno;
        m_openError.store(err);
        syslogline::write("Cannot open " + m_devicePath.toStdString() + ": " + serial::openFailureHint(err));
        return;
    }
    IOKitTool::configureSerialDevice(fd);
    m_fd.store(fd);
    m_fileHandle = std::make_unique<BackgroundReader>(fd);
}

void DevicePort::retryOpenSerialPort() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd.load() != -1) return;
    const QString path = IOKitTool::scanToolDevice(m_portDevices);
    if (path.isEmpty()) return;
    m_devicePath = path;
    const int fd = IOKitTool::openSerialDevice(m_devicePath);
    if (fd < 0) return;
    IOKitTool::configureSerialDevice(fd);
    m_fd.store(fd);
}

void DevicePort::closeSerialPort() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fileHandle.reset(); // waits until no read is pending, so the descriptor is no longer watched
    ++m_readerGeneration; // and what it read is not handed on once the port has closed
    m_sorter.clear();
    m_identWanted = false;
    const int fd = m_fd.exchange(-1);
    if (fd != -1) IOKitTool::closeSerialDevice(fd);
}

int DevicePort::sendData(const QByteArray& data) {
    const int fd = m_fd.load();
    if (fd == -1) {
        syslogline::write(kSerialPortNotOpen);
        return -1;
    }
    IOKitTool::writeData(data, fd);
    return 1;
}

void DevicePort::readData(const QString& notificationName) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_postName = notificationName;
    if (m_fd.load() == -1) {
        syslogline::write(kSerialPortNotOpen);
        return;
    }
    if (!m_fileHandle || m_exclusive) return;
    if (notificationName == kDidGetReceiveData) m_identWanted = true;
    m_sorter.setAwaitingReply(m_identWanted);
    armReadLocked();
}

void DevicePort::armReadLocked() {
    if (!m_fileHandle || m_exclusive) return;
    const unsigned generation = m_readerGeneration;
    m_fileHandle->readInBackgroundAndNotify(
        [this, generation](const QByteArray& data, bool quiet) { didReceiveData(data, generation, quiet); },
        kReadLimit);
}

void DevicePort::didReceiveData(const QByteArray& data, unsigned generation, bool quiet) {
    Pieces pieces;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (generation != m_readerGeneration || data.isEmpty() || m_postName.isEmpty()) return;
        append(pieces, m_sorter.add(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())));
        // Quiet: what was held back for what might follow (the start of a reply, a report's last "T") is settled.
        if (quiet) append(pieces, m_sorter.flush());
        for (const firmware::LineSorter::Piece& piece : pieces)
            if (piece.kind == firmware::LineSorter::Kind::Identification) m_identWanted = false;
        m_sorter.setAwaitingReply(m_identWanted);
        // Still talking, or the probe not answered yet: read on, with what is held back kept for the next read.
        if (!quiet || m_identWanted) armReadLocked();
    }
    deliver(pieces);
}

void DevicePort::beginExclusive() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_exclusive = true;
    if (m_fileHandle) m_fileHandle->cancel();
    // The flash starts from an empty line; what was held back from before it does not begin what comes after.
    m_sorter.clear();
    m_identWanted = false;
}

void DevicePort::endExclusive() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_exclusive = false;
}

void DevicePort::abortExchange() {
    m_aborted.store(true);
    const char b = 1;
    if (m_wake[1] >= 0) (void)!::write(m_wake[1], &b, 1);
}

void DevicePort::clearAbort() {
    m_aborted.store(false);
    char drain[16];
    while (m_wake[0] >= 0 && ::read(m_wake[0], drain, sizeof drain) > 0) {
    }
}

void DevicePort::setExchangeTiming(const ExchangeTiming& timing) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timing = timing;
}

DevicePort::ExchangeTiming DevicePort::exchangeTiming() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timing;
}

bool DevicePort::pauseUnlessAborted(int ms) {
    if (m_aborted.load()) return false;
    pollfd p{m_wake[0], POLLIN, 0};
    while (::poll(&p, 1, ms) < 0 && errno == EINTR) {
    }
    return !m_aborted.load();
}

long long DevicePort::mySendData(const uint8_t* data, long long length, unsigned timeOut, uint8_t* recvBuf,
                                 const firmware::ReplyRule& rule) {
    return exchange(data, length, timeOut, recvBuf, false, rule);
}

long long DevicePort::shortSendData(const uint8_t* data, long long length, unsigned timeOut, uint8_t* recvBuf,
                                    const firmware::ReplyRule& rule) {
    return exchange(data, length, timeOut, recvBuf, true, rule);
}

namespace {
// Feeds the scan what is already waiting on the line, without blocking, until it has judged a reply.
void takeWaiting(int fd, firmware::ReplyScan& scan) {
    uint8_t buffer[firmware::kMaxReplyLength];
    while (scan.verdict() == firmware::ReplyVerdict::Incomplete) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        scan.add(buffer, size_t(n));
    }
}
} // namespace

long long DevicePort::awaitReply(int fd, unsigned timeOut, firmware::ReplyScan& scan, bool& timedOut) {
    // Waits in poll() for the remaining time on a monotonic clock. A reply to the frame before is dropped as it is
    // read and the wait goes on. Once bytes of another reply arrive, a reply cut into pieces is gathered for a short
    // while until it has the three bytes that carry its code; that window starts again with each reply.
    using firmware::ReplyVerdict;
    timedOut = false;
    const auto start = Clock::now();
    long long limit = timeOut;
    bool gathering = false;
    for (;;) {
        const long long remaining = std::max<long long>(0, limit - msSince(start));
        const serial::Wait w = serial::waitReadable(fd, int(remaining), m_wake[0]);
        if (w == serial::Wait::Woken) {
            // Stopped: a reply of our own already on the line has come, and counts.
            takeWaiting(fd, scan);
            return scan.verdict() == ReplyVerdict::Accepted ? (long long)scan.replyLength() : -1;
        }
        if (w == serial::Wait::Error) return -1;
        if (w == serial::Wait::Timeout) {
            if (scan.pending()) return (long long)scan.replyLength(); // cut short: the caller fails the step
            timedOut = true;
            return -1;
        }
        uint8_t buffer[firmware::kMaxReplyLength];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return scan.pending() ? (long long)scan.replyLength() : n < 0 ? -1 : 0; // hang-up or gone
        const ReplyVerdict v = scan.add(buffer, size_t(n));
        if (v == ReplyVerdict::Accepted) {
            // Take what else of the reply is already there, without waiting.
            const size_t have = scan.replyLength();
            if (have < firmware::kMaxReplyLength) {
                const ssize_t more = ::read(fd, buffer, firmware::kMaxReplyLength - have);
                if (more > 0) scan.add(buffer, size_t(more));
            }
            return (long long)scan.replyLength();
        }
        if (v != ReplyVerdict::Incomplete) return (long long)scan.replyLength();
        if (!scan.pending()) {
            gathering = false; // only replies to the frame before so far: the whole time-out is still ours
            limit = timeOut;
        } else if (!gathering) {
            gathering = true;
            limit = std::min<long long>(timeOut, msSince(start) + kReplyGatherMs);
        }
    }
}

long long DevicePort::exchange(const uint8_t* data, long long length, unsigned timeOut, uint8_t* recvBuf, bool oneWrite,
                               const firmware::ReplyRule& rule) {
    using firmware::ReplyVerdict;
    const ExchangeTiming t = exchangeTiming();
    // One scan over every attempt: the answer to the first copy of the frame may come while a later one is awaited.
    firmware::ReplyScan scan(rule);
    // What the caller gets for a reply the scan has judged.
    auto judged = [&]() -> long long {
        const ReplyVerdict v = scan.verdict();
        if (v == ReplyVerdict::DeviceError) return -1;
        if (v != ReplyVerdict::Accepted && m_aborted.load()) return -1;
        const size_t n = scan.replyLength();
        std::memcpy(recvBuf, scan.reply(), n);
        if (v == ReplyVerdict::Accepted) pauseUnlessAborted(t.replyPauseMs);
        return (long long)n;
    };
    long long last = -1;
    bool anyWritten = false;
    for (int attempt = 0; attempt < t.attempts; ++attempt) {
        std::memset(recvBuf, 0, firmware::kReplyBufferSize);
        const int fd = m_fd.load();
        if (anyWritten && fd != -1) {
            // What came since the last copy was given up on is not thrown away: it is that copy's late reply (or a
            // second answer to the frame before, which the scan drops). The tool has the frame, so its own reply ends
            // the exchange at once, without a further copy to be answered again.
            takeWaiting(fd, scan);
            if (scan.verdict() != ReplyVerdict::Incomplete) return judged();
        }
        if (m_aborted.load()) return -1;
        if (length < 1) {
            if (!pauseUnlessAborted(t.emptyFramePauseMs)) return -1;
            continue;
        }
        if (fd == -1) return -1;
        // Bytes left from before this frame (the rest of the last reply, report text) are not its reply; a late
        // reply to the frame before that comes after this is dropped by the scan.
        if (attempt == 0) serial::discardInput(fd);

        const auto start = Clock::now();
        long long written = 0;
        while (written < length) {
            const long long chunk = oneWrite ? length : std::min(length - written, kWriteChunk);
            const ssize_t w = ::write(fd, data + written, size_t(chunk));
            if (w > 0) {
                written += w;
            } else if (w < 0 && serial::isDeviceGone(errno)) {
                return -1; // unplugged: retrying cannot help
            } else if (w < 0 && errno == EAGAIN) {
                if (serial::waitWritable(fd, t.failedWritePauseMs, m_wake[0]) == serial::Wait::Woken) return -1;
            } else if (!pauseUnlessAborted(t.failedWritePauseMs)) {
                return -1;
            }
            // One write per attempt: what it left unsent is not sent, and nothing past the frame is.
            if (oneWrite) break;
            if (written < length && msSince(start) > t.writeLimitMs) {
                // Not sent: the tool takes no more bytes.
                syslogline::write("The scan tool on " + devicePath().toStdString() + " took only " +
                                  std::to_string(written) + " of " + std::to_string(length) +
                                  " bytes of a frame within " + std::to_string(t.writeLimitMs) +
                                  " ms: it has stopped reading. Unplug it and plug it in again.");
                break;
            }
        }
        if (written == 0) {
            if (!pauseUnlessAborted(t.failedWritePauseMs)) return -1;
            continue;
        }
        anyWritten = true;

        bool timedOut = false;
        const long long n = awaitReply(fd, timeOut, scan, timedOut);
        if (n > 0) {
            if (scan.verdict() == ReplyVerdict::Incomplete) { // a reply cut short: never retried
                std::memcpy(recvBuf, scan.reply(), size_t(n));
                return m_aborted.load() ? -1 : n;
            }
            return judged();
        }
        if (m_aborted.load()) return -1;
        if (!timedOut) return n; // the device is gone
        last = -1;
    }
    if (oneWrite && !anyWritten) return 0;
    return last;
}
