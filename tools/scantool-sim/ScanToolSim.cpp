/*
 * Simulates a serial flashing tool on a pseudo-terminal, so a host program can talk to it as if it
 * were a real port. start opens a master/slave pair, sets the slave raw at 115200 baud, publishes
 * it through a symlink in the device folder, and then runs serve on its own thread to read the
 * host's bytes from the master. Each byte is stamped with the time its last bit would leave the
 * wire (LineClock). parseArrived feeds the bytes that are through into a parser (feed, feedData),
 * which cuts command frames and block data. handle then runs the step, applies any injected Fault,
 * and writes the reply back, paced the same way. Frames, violations, stored memory and pass counts
 * are kept under m_mu for other threads; the master and the other descriptors are guarded by
 * m_txMu, and start, stop and vanish serialize on m_lifeMu.
 */
#include "ScanToolSim.h"

#include "frames.h"
#include "package.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

// 115200 baud with 8N1 framing is ten bits on the wire per byte.
constexpr int64_t kLineBytesPerSecond = 11520;
constexpr int64_t kNanosPerSecond = 1000000000;
// Bytes taken from the host ahead of the line, as a serial driver's buffer holds them; past that the
// pseudo-terminal fills and the host's writes wait, as they would on a real line.
constexpr size_t kRxBuffer = 4096;
// Bytes go to the host in pieces of at most a USB packet, each once its last byte is through.
constexpr size_t kTxPiece = 64;
// The serving thread wakes on the line clock; the default 50 us timer slack would make every wake-up late.
constexpr unsigned long kTimerSlackNs = 1000;
// How long to look for further bytes before judging a lone frame inside an expected block (the host writes a
// block in one go, so its bytes follow at once).
constexpr int kSettleMs = 2;
// Poll interval used by waitFor and by awaitHostRead while it checks whether the host has drained
// the line.
constexpr int kWaitForPollMs = 2;
// A host sets the line up and discards stale input right after opening it; a report starts after that.
constexpr int kOpenSettleMs = 50;
// A host that has not read for this long is not going to; the bytes are dropped as a full USB buffer would.
constexpr int kWriteStallMs = 1000;
// Bytes written to the master reach the host's side of the line within this long.
constexpr int kHandOverMs = 20;
// Command frame lengths, by command byte.
constexpr size_t kProbeLength = 3;
constexpr size_t kEnterLength = 9;
constexpr size_t kEraseLength = 9;
constexpr size_t kHeaderLength = 10;
constexpr size_t kEndLength = 4;
// Code byte placed in the reply frame that refuse() sends for every rejected frame.
constexpr uint8_t kRefusalCode = 0xEF;
// Bytes of junk quoted in a violation.
constexpr size_t kJunkQuoted = 16;

// Zero marks an unknown command byte; feed refuses such a frame as soon as its third byte arrives.
size_t commandLength(uint8_t cmd) {
    switch (cmd) {
    case firmware::kCmdIdentify:
        return kProbeLength;
    case firmware::kCmdEnter:
        return kEnterLength;
    case firmware::kCmdErase:
        return kEraseLength;
    case firmware::kCmdBlockHeader:
        return kHeaderLength;
    case firmware::kCmdEnd:
        return kEndLength;
    default:
        return 0;
    }
}

// Every acknowledgement and refusal is this four-byte frame: the two lead bytes, the code, then
// the tail.
Bytes replyFrame(uint8_t code) {
    return {firmware::kFrameLead0, firmware::kFrameLead1, code, firmware::kFrameTail};
}

template <size_t N> Bytes toBytes(const std::array<uint8_t, N>& a) {
    return Bytes(a.begin(), a.end());
}

// Quotes at most limit bytes and marks the cut. For example, n 20 with limit 16 gives sixteen
// pairs followed by " ...". The four-char buffer holds " XX" plus its terminator.
std::string hex(const uint8_t* p, size_t n, size_t limit = SIZE_MAX) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n && i < limit; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    if (n > limit) s += " ...";
    return s;
}
std::string hex(const Bytes& v) {
    return hex(v.data(), v.size());
}

// All three arguments are passed as unsigned long long, so each conversion in f must be %llu or
// %llX. Unused trailing arguments are ignored, and the output is cut at 255 characters.
std::string fmt(const char* f, unsigned long long a, unsigned long long b = 0, unsigned long long c = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

const char* stepName(ScanToolSim::Step s) {
    switch (s) {
    case ScanToolSim::Step::Probe:
        return "probe";
    case ScanToolSim::Step::Enter:
        return "enter";
    case ScanToolSim::Step::Erase:
        return "erase";
    case ScanToolSim::Step::BlockHeader:
        return "block header";
    case ScanToolSim::Step::BlockData:
        return "block data";
    case ScanToolSim::Step::End:
        return "end";
    }
    return "?";
}

// An empty p is a prefix of anything, and an equal vector counts as a prefix too.
bool isPrefix(const Bytes& p, const Bytes& of) {
    return p.size() <= of.size() && std::equal(p.begin(), p.end(), of.begin());
}

std::string errnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

} // namespace

// identText defaults to the ident prefix joined to the model. With no deviceDir the link path
// stays empty, and start then fails with a message.
ScanToolSim::ScanToolSim(Options o) : m_opt(std::move(o)), m_paced(m_opt.paced), m_eraseMs(m_opt.eraseMs) {
    if (m_opt.identText.empty()) m_opt.identText = std::string(firmware::kIdentPrefix) + "-" + m_opt.model;
    if (!m_opt.deviceDir.empty()) m_linkPath = m_opt.deviceDir + "/" + m_opt.linkName;
}

ScanToolSim::~ScanToolSim() {
    stop();
}

// Returns true at once if the thread runs and the master is still open. A joinable thread with a
// closed master ended after a vanish, so it is joined before the line is rebuilt.
bool ScanToolSim::start() {
    std::lock_guard<std::mutex> life(m_lifeMu);
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> tx(m_txMu);
            if (m_master >= 0) return true;
        }
        m_thread.join(); // it ended when the tool vanished
    }
    // Closes whatever was opened so far and records the reason for lastError.
    auto fail = [&](const std::string& why) {
        closeLine();
        std::lock_guard<std::mutex> lock(m_mu);
        m_lastError = why;
        return false;
    };
    if (m_opt.deviceDir.empty()) return fail("no device folder given: set Options::deviceDir (--dir)");
    std::error_code ec;
    std::filesystem::create_directories(m_opt.deviceDir, ec);
    if (ec) return fail("cannot create the device folder " + m_opt.deviceDir + ": " + ec.message());

    // The eventfd is never read, so once signalled it stays readable; a fresh one is needed for
    // pauses and polls to block again.
    if (m_wakeFd >= 0) ::close(m_wakeFd);
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) return fail(errnoText("eventfd"));
    m_ending = false;

    // The master is what the simulator reads and writes; the slave, reached through the link, is
    // the host's end.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0) return fail(errnoText("posix_openpt (are pseudo-terminals available? /dev/ptmx)"));
    char name[128];
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 || ptsname_r(m_master, name, sizeof name) != 0)
        return fail(errnoText("cannot unlock the pseudo-terminal"));
    m_slavePath = name;
    // The simulator keeps the slave open itself, so the master does not see end of file when the
    // host closes it. The line settings are also applied through this descriptor.
    m_slaveKeep = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slaveKeep < 0) return fail(errnoText("cannot open " + m_slavePath));
    termios tio{};
    if (tcgetattr(m_slaveKeep, &tio) != 0) return fail(errnoText("tcgetattr on " + m_slavePath));
    cfmakeraw(&tio);
    cfsetspeed(&tio, B115200);
    tio.c_cflag |= CLOCAL | CREAD;
    if (tcsetattr(m_slaveKeep, TCSANOW, &tio) != 0) return fail(errnoText("tcsetattr on " + m_slavePath));
    // Non-blocking master: writeAll and serve never block in read or write; they wait in poll,
    // where the wake eventfd can interrupt them.
    if (fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK) != 0) return fail(errnoText("fcntl"));
    bool reportOnOpen;
    {
        std::lock_guard<std::mutex> lock(m_mu);
        reportOnOpen = !m_reportOnOpen.empty();
    }
    if (reportOnOpen) {
        // Watched after our own open of the slave, so only the host's opens are seen.
        m_openWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_openWatch < 0 || inotify_add_watch(m_openWatch, m_slavePath.c_str(), IN_OPEN) < 0)
            return fail(errnoText("cannot watch " + m_slavePath + " for the host opening it"));
    }

    // A stale link from an earlier run is replaced in one step. The new link is made under a hidden name that no
    // updater takes for a tool's port.
    const std::string tmp = m_opt.deviceDir + "/.scantool-sim-link.tmp" + std::to_string(getpid());
    ::unlink(tmp.c_str());
    // The link is made under the temporary name and renamed over the real one, so the link name
    // always points at a live or stale target, never at nothing.
    if (symlink(m_slavePath.c_str(), tmp.c_str()) != 0 || rename(tmp.c_str(), m_linkPath.c_str()) != 0) {
        const std::string why = errnoText("cannot make the link " + m_linkPath + " (is the folder writable?)");
        ::unlink(tmp.c_str());
        return fail(why);
    }

    {
        std::lock_guard<std::mutex> lock(m_mu);
        m_stepCounts.clear();
        m_lastError.clear();
    }
    // Parser and line state are reset without m_mu because the serving thread does not exist yet.
    m_rx = Rx::Idle;
    m_buf.clear();
    m_junk.clear();
    m_lastHeader.clear();
    m_lastData.clear();
    m_lastBlockFrame.clear();
    m_readLeft.reset();
    m_rxQueue.clear();
    m_rxLine = {};
    {
        std::lock_guard<std::mutex> tx(m_txMu);
        m_txLine = {};
    }
    m_reportOnOpenSent = false;
    resetPass();
    m_thread = std::thread(&ScanToolSim::serve, this);
    return true;
}

// Wakes and joins the serving thread before closing descriptors, so the thread never uses a closed
// master. The wake fd is closed under m_txMu, as writers poll it.
void ScanToolSim::stop() {
    std::lock_guard<std::mutex> life(m_lifeMu);
    if (m_thread.joinable()) {
        signalEnding();
        m_thread.join();
    }
    closeLine();
    std::lock_guard<std::mutex> tx(m_txMu);
    if (m_wakeFd >= 0) ::close(m_wakeFd);
    m_wakeFd = -1;
}

void ScanToolSim::vanish() {
    // Called from the serving thread, joining itself would deadlock. Closing the line makes
    // serve's loop end on its own, since m_master becomes negative.
    if (m_serverId.load() == std::this_thread::get_id()) {
        closeLine();
        return;
    }
    std::lock_guard<std::mutex> life(m_lifeMu);
    if (m_thread.joinable()) {
        signalEnding();
        m_thread.join();
    }
    closeLine();
}

void ScanToolSim::signalEnding() {
    // Besides setting the flag, the write makes the eventfd readable. Any ppoll or poll that
    // includes it returns, and every later pause fails at once until start creates a new one.
    m_ending = true;
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t r = ::write(m_wakeFd, &one, sizeof one);
    }
}

void ScanToolSim::closeLine() {
    // Signalled first so the serving thread stops before its descriptors vanish.
    signalEnding();
    std::lock_guard<std::mutex> tx(m_txMu);
    if (m_master < 0 && m_slaveKeep < 0 && m_openWatch < 0) return;
    // Only our own link goes; another instance may have taken the name since.
    char target[256];
    // readlink does not terminate its output, so the target is built from the returned length.
    const ssize_t n = readlink(m_linkPath.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, size_t(n)) == m_slavePath) ::unlink(m_linkPath.c_str());
    if (m_master >= 0) ::close(m_master);
    if (m_slaveKeep >= 0) ::close(m_slaveKeep);
    if (m_openWatch >= 0) ::close(m_openWatch);
    m_master = m_slaveKeep = m_openWatch = -1;
    event("line closed, link " + m_linkPath + " removed");
}

std::string ScanToolSim::linkPath() const {
    return m_linkPath;
}
std::string ScanToolSim::slavePath() const {
    return m_slavePath;
}

std::string ScanToolSim::lastError() const {
    std::lock_guard<std::mutex> lock(m_mu);
    return m_lastError;
}

void ScanToolSim::addFault(const Fault& f) {
    std::lock_guard<std::mutex> lock(m_mu);
    m_faults.push_back(f);
}

void ScanToolSim::clearFaults() {
    std::lock_guard<std::mutex> lock(m_mu);
    m_faults.clear();
}

// erase reads this once per erase, so a change applies from the next erase frame.
void ScanToolSim::setEraseMs(int ms) {
    m_eraseMs = ms;
}
void ScanToolSim::setPaced(bool paced) {
    m_paced = paced;
}

void ScanToolSim::setEventHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard<std::mutex> lock(m_mu);
    m_eventHandler = std::move(handler);
}

// start decides from this text whether to watch the slave for the host's open, so it must be set
// before start to take effect.
void ScanToolSim::setReportOnOpen(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mu);
    m_reportOnOpen = text;
}

// Can be called from any thread: writeOut takes m_txMu, and pacing starts from now on the transmit
// clock.
void ScanToolSim::sendReport(const std::string& text) {
    event("report of " + std::to_string(text.size()) + " bytes sent");
    writeOut(Bytes(text.begin(), text.end()), Clock::now());
}

// Returns a copy, keyed by section base address, each holding the bytes stored from that base.
std::map<uint32_t, std::vector<uint8_t>> ScanToolSim::memory() const {
    std::lock_guard<std::mutex> lock(m_mu);
    return m_memory;
}

std::vector<std::string> ScanToolSim::violations() const {
    std::lock_guard<std::mutex> lock(m_mu);
    return m_violations;
}

std::vector<std::vector<uint8_t>> ScanToolSim::frames() const {
    std::lock_guard<std::mutex> lock(m_mu);
    return m_frames;
}

int ScanToolSim::probes() const {
    std::lock_guard<std::mutex> lock(m_mu);
    return m_probes;
}

int ScanToolSim::completedPasses() const {
    std::lock_guard<std::mutex> lock(m_mu);
    return m_completedPasses;
}

// Calls pred every kWaitForPollMs without any lock held. At the deadline the result of one last
// call is returned, so a late success still counts.
bool ScanToolSim::waitFor(const std::function<bool()>& pred, int timeoutMs) const {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (Clock::now() >= deadline) return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitForPollMs));
    }
    return true;
}

// The handler is copied under the lock and called outside it, so a handler may call accessors that
// take m_mu without deadlocking.
void ScanToolSim::event(const std::string& text) const {
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard<std::mutex> lock(m_mu);
        handler = m_eventHandler;
    }
    if (handler) handler(text);
}

void ScanToolSim::violation(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(m_mu);
        m_violations.push_back(text);
    }
    event("VIOLATION: " + text);
}

// ---- the line ----

ScanToolSim::Clock::time_point ScanToolSim::LineClock::next(Clock::time_point ready) {
    // Returns when the byte's last bit leaves the wire. Times within a burst are computed from its
    // start rather than added up, so rounding does not drift. At 11520 bytes per second, byte 1
    // finishes at start + 86805 ns and byte 3 at start + 260416 ns. A byte ready after the line
    // went free starts a new burst.
    if (m_bytes == 0 || ready >= m_free) {
        m_start = ready; // the line was idle: a new burst starts
        m_bytes = 0;
    }
    ++m_bytes;
    m_free = m_start + std::chrono::nanoseconds(m_bytes * kNanosPerSecond / kLineBytesPerSecond);
    return m_free;
}

bool ScanToolSim::pause(int64_t microseconds) const {
    // Negative durations are treated as zero; false means the session is ending.
    return pauseUntil(Clock::now() + std::chrono::microseconds(std::max<int64_t>(microseconds, 0)));
}

bool ScanToolSim::pauseUntil(Clock::time_point deadline) const {
    for (;;) {
        // Loops so that an EINTR recomputes the remaining time. It returns false when the wake fd
        // fires, on any other ppoll error, or once ending is set.
        if (m_ending) return false;
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
        if (left <= 0) return true;
        timespec ts{time_t(left / kNanosPerSecond), long(left % kNanosPerSecond)};
        pollfd p{m_wakeFd, POLLIN, 0};
        const int r = ppoll(&p, 1, &ts, nullptr);
        if (r > 0) return false;
        if (r < 0 && errno != EINTR) return false;
    }
}

bool ScanToolSim::writeAll(const uint8_t* data, size_t length) {
    size_t done = 0;
    while (done < length) {
        // A write returning zero falls through to the wait below, like EAGAIN.
        const ssize_t n = ::write(m_master, data + done, length - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        // The line is full: wait a while for the host to read, but never hang on a host that does not.
        pollfd p[2] = {{m_master, POLLOUT, 0}, {m_wakeFd, POLLIN, 0}};
        // Waits at most kWriteStallMs for room. A wake-up from signalEnding abandons the write.
        const int r = ::poll(p, 2, kWriteStallMs);
        if (r < 0 && errno != EINTR) return false;
        if (p[1].revents & POLLIN) return false;
        if (r == 0) {
            event(std::to_string(length - done) + " byte(s) dropped: the host has not read the line for " +
                  std::to_string(kWriteStallMs) + " ms");
            return false;
        }
    }
    return true;
}

bool ScanToolSim::transmit(const uint8_t* data, size_t length, Clock::time_point from, Clock::time_point* through) {
    // Unpaced, the bytes go out at once and are through as soon as they are written.
    if (!m_paced) {
        const bool ok = writeAll(data, length);
        *through = Clock::now();
        return ok;
    }
    // Each byte gets its finish time on the transmit clock, starting no earlier than from.
    std::vector<Clock::time_point> at(length);
    for (auto& t : at)
        t = m_txLine.next(from);
    *through = at.back();
    // Pieces of up to kTxPiece bytes are written when their last byte is due. For example, 200
    // bytes go out after bytes 64, 128, 192 and 200 are through. Any further bytes already due are
    // sent with a late piece.
    for (size_t sent = 0; sent < length;) {
        size_t upto = std::min(length, sent + kTxPiece);
        if (!pauseUntil(at[upto - 1])) return false;
        // A wake-up that came late finds more through: it all goes.
        const auto now = Clock::now();
        while (upto < length && at[upto] <= now)
            ++upto;
        if (!writeAll(data + sent, upto - sent)) return false;
        sent = upto;
    }
    return true;
}

void ScanToolSim::awaitHostRead() {
    // Gives the written bytes kHandOverMs to reach the slave side first; an ending session returns
    // straight away.
    if (!pause(int64_t(kHandOverMs) * 1000)) return;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteStallMs);
    for (;;) {
        int unread = 0;
        {
            std::lock_guard<std::mutex> tx(m_txMu);
            // FIONREAD on the slave counts bytes the host has not read yet. It polls until that is
            // zero, kWriteStallMs has passed, or the session ends.
            if (m_slaveKeep < 0 || ioctl(m_slaveKeep, FIONREAD, &unread) != 0) return;
        }
        if (unread == 0 || Clock::now() >= deadline || !pause(int64_t(kWaitForPollMs) * 1000)) return;
    }
}

void ScanToolSim::writeOut(const Bytes& bytes, Clock::time_point from, int splitDelayMs) {
    // Held for the whole reply, so a report and a reply never interleave on the line.
    std::lock_guard<std::mutex> tx(m_txMu);
    if (m_master < 0 || bytes.empty()) return;
    // A split reply goes out as its first two bytes, a pause, and the rest.
    constexpr size_t kSplitHead = 2;
    // A negative splitDelayMs means no split, and a reply of two bytes or fewer is never split.
    // With a delay of 30 ms, a four-byte reply sends two bytes, then the other two start 30 ms
    // after the second is through.
    const size_t first = splitDelayMs >= 0 && bytes.size() > kSplitHead ? kSplitHead : bytes.size();
    Clock::time_point through;
    if (!transmit(bytes.data(), first, from, &through) || first == bytes.size()) return;
    const auto rest = through + std::chrono::milliseconds(splitDelayMs);
    if (!pauseUntil(rest)) return;
    transmit(bytes.data() + first, bytes.size() - first, rest, &through);
}

void ScanToolSim::serve() {
    // vanish uses this id to recognise a call from the serving thread.
    m_serverId = std::this_thread::get_id();
    // The process's timer slack is set on the serving thread, which makes the wake-ups on the line
    // clock.
    prctl(PR_SET_TIMERSLACK, kTimerSlackNs, 0, 0, 0);
    uint8_t buf[kRxBuffer];
    while (!m_ending && m_master >= 0) {
        parseArrived();
        if (m_ending) break;
        // A tool that stopped reading leaves the host's bytes in the line, as does a full buffer.
        const bool reading = (!m_readLeft || *m_readLeft > 0) && m_rxQueue.size() < kRxBuffer;
        // Parsing waits for the byte that could end a frame, not for each byte.
        timespec ts{};
        if (!m_rxQueue.empty()) {
            // Wakes when the byte that could first complete a frame is through. For example, with
            // five bytes queued in Idle, that is the third byte's time. The min keeps the index
            // inside the queue.
            const auto wake = m_rxQueue[std::min(bytesBeforeAction(), m_rxQueue.size()) - 1].through;
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(wake - Clock::now()).count();
            if (left > 0) ts = {time_t(left / kNanosPerSecond), long(left % kNanosPerSecond)};
        }
        // A negative descriptor is ignored by ppoll. This is how the master is left unread, and
        // how the open watch drops out when no report is set.
        pollfd p[3] = {{reading ? m_master : -1, POLLIN, 0}, {m_wakeFd, POLLIN, 0}, {m_openWatch, POLLIN, 0}};
        // With nothing queued there is no timeout; only host input, the wake fd or the host's open
        // can wake the thread.
        const int r = ppoll(p, 3, m_rxQueue.empty() ? nullptr : &ts, nullptr);
        if (r < 0) {
            if (errno == EINTR) continue;
            event(errnoText("poll failed; the simulated tool stops serving"));
            break;
        }
        if (m_ending || (p[1].revents & POLLIN)) break;
        if (p[2].revents & POLLIN) {
            onHostOpened();
            continue;
        }
        if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        // Reads no more than the receive buffer has room for, and no more than m_readLeft still
        // allows.
        size_t want = kRxBuffer - m_rxQueue.size();
        if (m_readLeft) want = std::min(want, *m_readLeft);
        const ssize_t n = ::read(m_master, buf, want);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) {
            // The slave is kept open, so this should not happen; do not spin on it.
            event(n < 0 ? errnoText("read from the pseudo-terminal failed") : "end of file on the pseudo-terminal");
            if (!pause(100 * 1000)) break;
            continue;
        }
        // The host wrote them no later than now; each follows the one before it on the wire.
        const auto seen = Clock::now();
        const bool paced = m_paced;
        // Each byte is stamped as finishing after the one before it on the receive clock. Unpaced,
        // all of them are through at once.
        for (ssize_t i = 0; i < n; ++i)
            m_rxQueue.push_back({buf[i], paced ? m_rxLine.next(seen) : seen});
        if (m_readLeft) *m_readLeft -= size_t(n);
    }
    m_serverId = std::thread::id();
}

void ScanToolSim::onHostOpened() {
    // Drains every pending open event, so several opens in a row trigger one handling.
    alignas(inotify_event) char events[sizeof(inotify_event) + NAME_MAX + 1];
    while (::read(m_openWatch, events, sizeof events) > 0) {
    }
    // The report goes out at most once per start, however often the host reopens the line.
    if (m_reportOnOpenSent) return;
    m_reportOnOpenSent = true;
    std::string text;
    {
        std::lock_guard<std::mutex> lock(m_mu);
        text = m_reportOnOpen;
    }
    event("the host opened the line");
    // This pause runs on the serving thread, so the host's bytes wait to be parsed until the
    // report is sent.
    if (pause(int64_t(kOpenSettleMs) * 1000)) sendReport(text);
}

// Parses the bytes that are through the line by now (all of them, unpaced).
void ScanToolSim::parseArrived() {
    // m_eventTime becomes the arrival time of the byte just fed. Replies and erase waits are timed
    // from when the frame's last byte arrived, not from when it was parsed.
    const auto now = Clock::now();
    const bool paced = m_paced;
    while (!m_rxQueue.empty() && !m_ending && (!paced || m_rxQueue.front().through <= now)) {
        const RxByte b = m_rxQueue.front();
        m_rxQueue.pop_front();
        m_eventTime = b.through;
        feed(b.value);
    }
    // Junk is reported only once the queue is empty, so a run of stray bytes is quoted in one
    // violation rather than one per byte.
    if (m_rxQueue.empty()) flushJunk();
}

// The fewest further bytes after which the parser could answer a frame; it never says more than that.
size_t ScanToolSim::bytesBeforeAction() const {
    // Examples: in Command with one byte, two more are needed before the length is known; with
    // three of a nine-byte frame, six more. In Data with four bytes, the probe length is already
    // passed, so the answer is the smaller of 9-4, 10-4 and m_expect-4, which is 5.
    const size_t have = m_buf.size();
    switch (m_rx) {
    case Rx::Idle:
        return kProbeLength; // the shortest frame, and the first byte that can be refused
    case Rx::Command:
        return have < kProbeLength ? kProbeLength - have : m_expect - have;
    case Rx::Data: {
        // A lone probe, enter or repeated header ends early; the block by count.
        size_t fewest = SIZE_MAX;
        for (const size_t end : {kProbeLength, kEnterLength, kHeaderLength, m_expect})
            if (end > have) fewest = std::min(fewest, end - have);
        return fewest == SIZE_MAX ? 1 : fewest;
    }
    case Rx::RepeatData:
        return m_lastData.size() - have;
    }
    return 1;
}

bool ScanToolSim::morePending() const {
    // Looks at the master for up to kSettleMs without reading it. It blocks the serving thread for
    // that long, and counts host bytes even when reading has stopped.
    if (!m_rxQueue.empty()) return true;
    pollfd p{m_master, POLLIN, 0};
    return ::poll(&p, 1, kSettleMs) > 0 && (p.revents & POLLIN);
}

void ScanToolSim::flushJunk() {
    if (m_junk.empty()) return;
    violation(std::to_string(m_junk.size()) +
              " unexpected byte(s) outside a frame skipped: " + hex(m_junk.data(), m_junk.size(), kJunkQuoted));
    m_junk.clear();
}

void ScanToolSim::feed(uint8_t b) {
    switch (m_rx) {
    case Rx::Idle:
        // A lead byte starts a command frame. A byte equal to the first byte of the last stored
        // block may start a repeat of that block.
        if (b == firmware::kFrameLead0) {
            flushJunk();
            m_buf.assign(1, b);
            m_rx = Rx::Command;
        } else if (!m_lastData.empty() && b == m_lastData[0]) {
            // Perhaps the host sends the last block again, its reply having been lost.
            flushJunk();
            m_buf.assign(1, b);
            m_rx = Rx::RepeatData;
        } else {
            m_junk.push_back(b);
        }
        return;
    case Rx::Command:
        m_buf.push_back(b);
        // If the second byte is not the second lead byte, the first byte becomes junk. The second
        // byte is parsed again from Idle, since it may itself start a frame.
        if (m_buf.size() == 2 && b != firmware::kFrameLead1) {
            m_junk.push_back(m_buf[0]);
            m_rx = Rx::Idle;
            feed(b);
            return;
        }
        if (m_buf.size() == 3) {
            m_expect = commandLength(b);
            // An unknown command is refused as soon as its third byte arrives, and the reply is
            // timed from that byte.
            if (m_expect == 0) {
                m_rx = Rx::Idle;
                flushJunk();
                writeOut(refuse(fmt("unknown command byte %02llX after D1 EE", b)), m_eventTime);
                return;
            }
        }
        // The size check keeps an m_expect left over from an earlier frame from ending this one at
        // one or two bytes.
        if (m_buf.size() >= 3 && m_buf.size() == m_expect) {
            m_rx = Rx::Idle;
            const Bytes frame = std::move(m_buf);
            m_buf.clear();
            onCommand(frame);
        }
        return;
    case Rx::Data:
        feedData(b);
        return;
    case Rx::RepeatData:
        m_buf.push_back(b);
        // On the first mismatch, the bytes that did match become junk, and the mismatching byte is
        // parsed again from Idle.
        if (b != m_lastData[m_buf.size() - 1]) {
            m_junk.insert(m_junk.end(), m_buf.begin(), m_buf.end() - 1);
            m_buf.clear();
            m_rx = Rx::Idle;
            feed(b);
        } else if (m_buf.size() == m_lastData.size()) {
            m_rx = Rx::Idle;
            const Bytes frame = std::move(m_buf);
            m_buf.clear();
            handle(Step::BlockData, frame, [&] {
                event("block data repeated; stored already");
                return replyFrame(firmware::kReplyBlockData);
            });
        }
        return;
    }
}

bool ScanToolSim::isAnnouncedBlock(const Bytes& f) const {
    // Layout read here: n payload bytes, then a four-byte little-endian byte sum, then a two-byte
    // index with the high byte first.
    if (f.size() != m_blockLength) return false;
    const uint32_t n = m_blockLength - firmware::kBlockOverhead;
    const uint32_t index = uint32_t(f[n + 4]) << 8 | f[n + 5];
    return firmware::readUInt32LE(&f[n], 4) == firmware::byteSum(f.data(), n) && index == m_nextIndex;
}

void ScanToolSim::answerRepeatedHeader(const Bytes& frame) {
    // Parser state is left to the caller; the parser stays in Data waiting for the block.
    handle(Step::BlockHeader, frame, [&] {
        event("block header repeated; still waiting for its data");
        return replyFrame(firmware::kReplyBlockHeader);
    });
}

// Block data may hold any bytes, D1 EE included, so it is taken by count. Only a whole frame that the host would
// send while a block is outstanding (the same header again after a lost reply, or a new start with a probe or an
// enter after it gave up), with nothing behind it, is taken as a command instead. Copies of the header queued
// back to back (a host that sent it again while the tool was busy) are repeats too: when they are all there is,
// or when what they stand before is the announced block and they with it are not.
void ScanToolSim::feedData(uint8_t b) {
    m_buf.push_back(b);
    const size_t h = m_lastHeader.size();
    // Example with a 10-byte header: a buffer of 20 or 30 bytes made only of header copies, with
    // nothing more pending, gets one header acknowledgement per copy.
    if (h > 0 && m_buf.size() >= 2 * h && m_buf.size() % h == 0 && m_buf.size() <= m_expect) {
        bool copies = true;
        for (size_t i = 0; copies && i < m_buf.size(); i += h)
            copies = std::equal(m_lastHeader.begin(), m_lastHeader.end(), m_buf.begin() + long(i));
        if (copies && !morePending()) {
            const size_t count = m_buf.size() / h;
            m_buf.clear();
            for (size_t i = 0; i < count; ++i)
                answerRepeatedHeader(m_lastHeader);
            return;
        }
    }
    // If the count is reached but the buffer starts with the header and is not a valid block for
    // the expected index, the header was a resend. It is answered, and the remaining bytes stay as
    // the start of the block, which keeps filling.
    if (h > 0 && m_buf.size() == m_expect && m_buf.size() > h &&
        std::equal(m_lastHeader.begin(), m_lastHeader.end(), m_buf.begin()) && !isAnnouncedBlock(m_buf)) {
        const Bytes rest(m_buf.begin() + long(h), m_buf.end());
        m_buf.clear();
        answerRepeatedHeader(m_lastHeader);
        m_buf = rest;
        return;
    }
    bool exact = false, prefix = false;
    // Only the first kHeaderLength bytes are compared with the frames the host might send instead
    // of data.
    if (m_buf.size() <= kHeaderLength) {
        const Bytes candidates[] = {m_lastHeader, toBytes(firmware::ProbeCmd),
                                    toBytes(firmware::EnterCmd(firmware::Section::Program)),
                                    toBytes(firmware::EnterCmd(firmware::Section::Data))};
        for (const Bytes& c : candidates) {
            exact = exact || m_buf == c;
            prefix = prefix || isPrefix(m_buf, c);
        }
    }
    // A complete probe, enter or header with nothing behind it is taken as a command. A probe or
    // enter means the host gave up on the block, so the parser returns to Idle.
    if (exact && !morePending()) {
        const Bytes frame = std::move(m_buf);
        m_buf.clear();
        if (frame == m_lastHeader) {
            answerRepeatedHeader(frame);
            return;
        }
        event(fmt("block %llu abandoned by the host before its data", m_nextIndex));
        m_rx = Rx::Idle;
        onCommand(frame);
        return;
    }
    // At the expected count, the bytes are taken as block data, unless they could still be the
    // start of a longer candidate frame and more bytes are waiting. That case only arises when the
    // block is no longer than a header.
    if (m_buf.size() == m_expect && !(prefix && morePending())) {
        m_rx = Rx::Idle;
        const Bytes frame = std::move(m_buf);
        m_buf.clear();
        handle(Step::BlockData, frame, [&] { return blockData(frame); });
    } else if (m_buf.size() > m_expect && !prefix) {
        const Bytes rest(m_buf.begin() + long(m_expect), m_buf.end());
        const Bytes frame(m_buf.begin(), m_buf.begin() + long(m_expect));
        m_buf.clear();
        m_rx = Rx::Idle;
        handle(Step::BlockData, frame, [&] { return blockData(frame); });
        for (uint8_t r : rest)
            feed(r);
    }
}

void ScanToolSim::onCommand(const Bytes& frame) {
    // Any command ends repeat detection, so only a block sent again right after its own data is
    // taken as a repeat.
    m_lastData.clear();
    switch (frame[2]) {
    case firmware::kCmdIdentify:
        handle(Step::Probe, frame, [&] {
            event("probe answered with \"" + m_opt.identText + "\"");
            return Bytes(m_opt.identText.begin(), m_opt.identText.end());
        });
        return;
    case firmware::kCmdEnter:
        handle(Step::Enter, frame, [&] { return enter(frame); });
        return;
    case firmware::kCmdErase:
        handle(Step::Erase, frame, [&] { return erase(frame); });
        return;
    case firmware::kCmdBlockHeader:
        handle(Step::BlockHeader, frame, [&] { return header(frame); });
        return;
    case firmware::kCmdEnd:
        handle(Step::End, frame, [&] { return end(frame); });
        return;
    }
}

std::optional<ScanToolSim::Fault> ScanToolSim::takeFault(Step step, int occurrence) {
    // The first matching fault in the order added wins. times 0 means used up, a positive count is
    // spent one per use, and a negative one never runs out. occurrence -1 matches every
    // occurrence, and the fault is returned as a copy.
    for (Fault& f : m_faults) {
        if (f.step != step || f.times == 0 || (f.occurrence != -1 && f.occurrence != occurrence)) continue;
        if (f.times > 0) --f.times;
        return f;
    }
    return std::nullopt;
}

void ScanToolSim::handle(Step step, const Bytes& frame, const std::function<Bytes()>& apply) {
    std::optional<Fault> fault;
    int occurrence;
    const bool blockStep = step == Step::BlockHeader || step == Step::BlockData;
    // A header or block frame identical to the previous one is a resend. It reuses the previous
    // occurrence number, so a fault aimed at header #2 also hits header #2 sent again.
    const bool repeat = blockStep && frame == m_lastBlockFrame;
    if (blockStep) m_lastBlockFrame = frame;
    {
        std::lock_guard<std::mutex> lock(m_mu);
        m_frames.push_back(frame);
        int& count = m_stepCounts[step];
        occurrence = repeat && count > 0 ? count - 1 : count++;
        if (step == Step::Probe) ++m_probes;
        fault = takeFault(step, occurrence);
    }
    event(std::string(stepName(step)) + " #" + std::to_string(occurrence) +
          " received: " + hex(frame.data(), frame.size(), kJunkQuoted));
    const std::string where = std::string(stepName(step)) + " #" + std::to_string(occurrence);

    Bytes reply;
    // Vanish sends nothing and closes the line. serve's loop ends because the master is now
    // closed.
    if (fault && fault->kind == FaultKind::Vanish) {
        event("fault: vanishing on " + where);
        closeLine();
        return;
    }
    if (fault && fault->kind == FaultKind::DeviceError) {
        event(fmt("fault: device error %02llX on ", fault->errorCode) + where);
        // A repeated header can arrive while the parser waits for data; after an error the block
        // will not come, so parsing returns to Idle.
        if (step == Step::BlockHeader) m_rx = Rx::Idle; // the host will not send the block
        reply = replyFrame(fault->errorCode);
    } else {
        reply = apply();
    }
    // An empty reply comes only from an erase whose wait was cut short by the end of the session.
    if (reply.empty()) return; // interrupted by the end of the session
    int splitDelayMs = -1;
    // Silent is checked after apply, so the step takes effect (memory stored, pass advanced) even
    // though nothing is sent.
    if (fault && fault->kind == FaultKind::Silent) {
        event("fault: no reply to " + where);
        return;
    }
    if (fault && fault->kind == FaultKind::ShortReply) {
        // A short length of zero empties the reply, and writeOut then sends nothing. A reply cut
        // below three bytes also never counts a completed pass below.
        reply.resize(std::min(reply.size(), size_t(std::max(fault->shortLength, 0))));
        event("fault: only " + std::to_string(reply.size()) + " byte(s) of the reply to " + where);
    }
    if (fault && fault->kind == FaultKind::SplitReply) {
        splitDelayMs = std::max(fault->splitDelayMs, 0);
        event("fault: reply to " + where + " split, " + std::to_string(splitDelayMs) + " ms apart");
    }
    if (fault && fault->kind == FaultKind::Late) {
        const int ms = std::max(fault->lateMs, 0);
        event("fault: reply to " + where + " held back " + std::to_string(ms) + " ms");
        // The held reply is paced from the later moment, as if the tool had been busy.
        m_eventTime += std::chrono::milliseconds(ms);
        if (!pauseUntil(m_eventTime)) return;
    }
    // Counted before the reply goes out, so a host that has the acknowledgement sees the count.
    const bool acknowledged = reply.size() >= 3 && reply[2] == firmware::kReplyEnd;
    // m_passCounted makes sure a repeated end acknowledgement does not count the same pass twice.
    if (step == Step::End && m_passEnded && !m_passCounted && acknowledged) {
        m_passCounted = true;
        std::lock_guard<std::mutex> lock(m_mu);
        ++m_completedPasses;
    }
    writeOut(reply, m_eventTime, splitDelayMs);
    if (fault && fault->kind == FaultKind::LeaveAfterReply) {
        // Hanging up discards what the host has not read yet; the reply is meant to reach it.
        awaitHostRead();
        event("fault: leaving after the reply to " + where);
        closeLine();
    }
    if (fault && fault->kind == FaultKind::StopReading) {
        // Bytes queued already were taken from the line.
        event("fault: taking " + std::to_string(fault->readBytes) + " more byte(s) after the reply to " + where +
              ", then no more");
        // Bytes already queued are still parsed; only later reads are limited.
        m_readLeft = size_t(std::max(fault->readBytes, 0));
    }
}

ScanToolSim::Bytes ScanToolSim::refuse(const std::string& why) {
    violation(why);
    return replyFrame(kRefusalCode);
}

void ScanToolSim::resetPass() {
    m_entered = m_erased = m_lastBlockSeen = m_passEnded = m_passCounted = false;
    m_nextIndex = 0;
}

ScanToolSim::Bytes ScanToolSim::enter(const Bytes& f) {
    // Only the two exact enter frames are accepted, and either one starts a new pass, dropping
    // erase and block progress.
    const bool program = f == toBytes(firmware::EnterCmd(firmware::Section::Program));
    const bool data = f == toBytes(firmware::EnterCmd(firmware::Section::Data));
    if (!program && !data) {
        if (f[8] != firmware::kFrameTail) return refuse("enter frame does not end in FF: " + hex(f));
        return refuse("enter frame carries neither the program key nor its reverse: " + hex(f));
    }
    resetPass();
    m_entered = true;
    m_dataSection = data;
    m_base = firmware::sectionBase(data ? firmware::Section::Data : firmware::Section::Program);
    event(std::string("entered the ") + (data ? "data" : "program") + " section");
    return replyFrame(firmware::kReplyEnter);
}

ScanToolSim::Bytes ScanToolSim::erase(const Bytes& f) {
    // The erase frame must match the section that was entered, and it clears memory stored for
    // that base before the wait.
    if (!m_entered) return refuse("erase before enter: " + hex(f));
    const auto expected =
        toBytes(firmware::EraseCmd(m_dataSection ? firmware::Section::Data : firmware::Section::Program));
    if (f != expected)
        return refuse(std::string("erase frame ") + hex(f) + " does not match the entered " +
                      (m_dataSection ? "data" : "program") + " section, which expects " + hex(expected));
    {
        std::lock_guard<std::mutex> lock(m_mu);
        m_memory[m_base].clear();
    }
    // The erase wait runs from the erase frame's arrival time. If the session ends during it,
    // m_erased stays false and the reply is empty.
    const int ms = m_eraseMs;
    event(fmt("erasing at 0x%08llX for %llu ms", m_base, (unsigned long long)std::max(ms, 0)));
    m_eventTime += std::chrono::milliseconds(std::max(ms, 0));
    if (!pauseUntil(m_eventTime)) return {};
    m_erased = true;
    m_nextIndex = 0;
    m_lastBlockSeen = false;
    return replyFrame(firmware::kReplyErase);
}

ScanToolSim::Bytes ScanToolSim::header(const Bytes& f) {
    if (!m_erased) return refuse("block header before an erase: " + hex(f));
    if (m_lastBlockSeen) return refuse("block header after the last, shorter block; the end frame was due: " + hex(f));
    // Address is little-endian in bytes 3 to 6; the length field is little-endian in bytes 7 and 8
    // and includes the block overhead.
    const uint32_t address = firmware::readUInt32LE(&f[3], 4);
    const uint32_t length = uint32_t(f[7]) | uint32_t(f[8]) << 8;
    // Blocks must come in order: block 2 belongs at base + 2 × kBlockSize.
    const uint32_t expected = m_base + firmware::kBlockSize * m_nextIndex;
    if (f[9] != firmware::kFrameTail) return refuse("block header does not end in FF: " + hex(f));
    if (address != expected)
        return refuse(fmt("block header for address 0x%08llX, but block %llu belongs at 0x%08llX", address, m_nextIndex,
                          expected));
    if (length < firmware::kBlockOverhead || length > firmware::kBlockSize + firmware::kBlockOverhead)
        return refuse(fmt("block header with length field %llu; it must be 6 to 2054 (payload + 6)", length));
    m_blockAddress = address;
    // The accepted header sets the expected data length and switches the parser to Data.
    // m_lastHeader lets feedData recognise resends of it.
    m_blockLength = length;
    m_lastHeader = f;
    m_expect = length;
    m_buf.clear();
    m_rx = Rx::Data;
    event(fmt("block %llu header: address 0x%08llX, %llu payload bytes", m_nextIndex, address,
              length - firmware::kBlockOverhead));
    return replyFrame(firmware::kReplyBlockHeader);
}

ScanToolSim::Bytes ScanToolSim::blockData(const Bytes& f) {
    const uint32_t n = m_blockLength - firmware::kBlockOverhead;
    const uint32_t sum = firmware::readUInt32LE(&f[n], 4);
    const uint32_t actual = firmware::byteSum(f.data(), n);
    const uint32_t index = uint32_t(f[n + 4]) << 8 | f[n + 5];
    // The sum field must equal byteSum over the payload only, not over the trailing sum and index
    // bytes.
    if (sum != actual)
        return refuse(
            fmt("block %llu: byte sum field 0x%08llX, but the payload sums to 0x%08llX", m_nextIndex, sum, actual));
    if (index != m_nextIndex) return refuse(fmt("block data carries index %llu, expected %llu", index, m_nextIndex));
    {
        std::lock_guard<std::mutex> lock(m_mu);
        Bytes& mem = m_memory[m_base];
        const size_t offset = m_blockAddress - m_base;
        // Memory grows to cover the block, so a section's stored bytes reach as far as the highest
        // block written.
        if (mem.size() < offset + n) mem.resize(offset + n);
        std::copy(f.begin(), f.begin() + n, mem.begin() + long(offset));
    }
    event(fmt("block %llu stored: %llu bytes at 0x%08llX", m_nextIndex, n, m_blockAddress));
    ++m_nextIndex;
    // A payload shorter than kBlockSize closes the pass: after it, only end is accepted. For
    // example, a 100-byte payload is last, and an image that fills whole blocks must end with a
    // shorter, possibly empty, block.
    m_lastBlockSeen = n < firmware::kBlockSize;
    m_lastData = f;
    return replyFrame(firmware::kReplyBlockData);
}

ScanToolSim::Bytes ScanToolSim::end(const Bytes& f) {
    if (f[3] != firmware::kFrameTail) return refuse("end frame does not end in FF: " + hex(f));
    // Once a pass has ended, a repeated end is acknowledged again instead of refused.
    if (m_passEnded) {
        event("end repeated; the pass is complete already");
        return replyFrame(firmware::kReplyEnd);
    }
    if (!m_erased) return refuse("end frame before enter, erase and blocks");
    if (!m_lastBlockSeen)
        return refuse(fmt("end frame after block %llu without a last block shorter than 2048 bytes", m_nextIndex));
    const uint32_t blocks = m_nextIndex;
    // resetPass clears the pass first, and only then is m_passEnded set. A new enter is needed for
    // further blocks, and handle counts the pass when it sends this acknowledgement.
    resetPass();
    m_passEnded = true;
    event(fmt("pass complete: %llu blocks", blocks));
    return replyFrame(firmware::kReplyEnd);
}
