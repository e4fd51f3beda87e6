/*
 * Runs a whole flash from a package file through KorvoUpdateSendProc and DevicePort to a
 * ScanToolSim serving a serial device in a temp directory. Each test then checks the
 * notifications, the frames the tool received, what ended up in its memory and whether the port
 * was left open. The fixture shortens the flasher's time-outs and pauses, and records every
 * kUpdateDataPro notification as a Report. It also starts a fresh simulator, and TearDown puts the
 * default timings back. Tests that need a clean tool build a new sim themselves, so its faults and
 * recorded frames cover only that run.
 */
#include "DevicePort.h"
#include "KorvoUpdateSendProc.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "ScanToolSim.h"
#include "TempDir.h"
#include "frames.h"
#include "package.h"

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace firmware;
using Step = ScanToolSim::Step;
using Kind = ScanToolSim::FaultKind;
using Clock = std::chrono::steady_clock;

namespace {

// One notification as the observer saw it. The tests expect status 1 while running, 2 on success
// and -1 on failure. at is when it was recorded, used to measure the pause after a pass.
struct Report {
    int status;
    float progress;
    QString path;
    Clock::time_point at;
};

// Deterministic bytes: i * 13 repeats every 256 bytes and i >> 8 shifts each 256-byte run, so a
// block written to the wrong place shows up. For seed 1, b[0] is 1 and b[256] is (1 + 3328 + 1)
// mod 256 = 2.
Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 13 + (i >> 8));
    return b;
}

class Flasher : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the simulator starts and the port opens, so both work in the same temp
        // directory.
        setenv("SCANTOOL_SERIAL_DIR", devices.path().c_str(), 1);
        KorvoUpdateSendProc::Timing t;
        // Short per-step reply time-outs keep the failure cases quick; the 150 ms pause after a
        // pass is what the first test measures.
        t.timeouts = {50, 300, 50, 300, 50};
        t.pauseAfterPassMs = 150;
        KorvoUpdateSendProc::setTiming(t);
        DevicePort::ExchangeTiming e;
        e.failedWritePauseMs = 10;
        DevicePort::sharedManager().setExchangeTiming(e);
        // The callback takes the mutex before appending, so reports is only written under it.
        NotificationCenter::defaultCenter().addObserver(this, kUpdateDataPro, [this](const Notification& n) {
            const QVariantMap info = n.userInfo.value(kProInfoKey).toMap();
            std::lock_guard<std::mutex> lock(mutex);
            reports.push_back({info.value(kStatusKey).toInt(), info.value(kProcessKey).toFloat(),
                               info.value(kPathKey).toString(), Clock::now()});
        });
        ScanToolSim::Options o;
        o.deviceDir = devices.path();
        sim = std::make_unique<ScanToolSim>(o);
        // If the simulator cannot start, the test stops here instead of flashing into nothing.
        ASSERT_TRUE(sim->start());
    }
    void TearDown() override {
        // The observer goes first so nothing lands in reports during teardown; the port closes
        // before sim is destroyed, and the timings return to defaults for the next test.
        NotificationCenter::defaultCenter().removeObserver(this);
        DevicePort::sharedManager().closeSerialPort();
        DevicePort::sharedManager().setExchangeTiming({});
        KorvoUpdateSendProc::setTiming({});
        sim.reset();
        unsetenv("SCANTOOL_SERIAL_DIR");
    }

    std::string package(const SectionMap& map, const std::string& name = "QM82_V1.20_EN_20240105.bin") {
        return files.write(name, buildPackage(map));
    }
    // The shared port is opened first, as a caller of UpdateProcStrBin does; the result is 0 on
    // success and -1 on failure.
    int flash(const std::string& path) {
        DevicePort::sharedManager().openSerialPort();
        return KorvoUpdateSendProc::UpdateProcStrBin(QString::fromStdString(path));
    }
    std::vector<int> statuses() {
        std::vector<int> s;
        for (const Report& r : reports)
            s.push_back(r.status);
        return s;
    }
    // The command byte of every frame the tool received, block data as 0.
    std::vector<int> commands() {
        std::vector<int> c;
        for (const auto& f : sim->frames())
            c.push_back(f.size() >= 3 && f.size() <= 10 && f[0] == kFrameLead0 && f[1] == kFrameLead1 ? f[2] : 0);
        return c;
    }

    // devices holds the simulator's serial device, files the packages written for flashing.
    TempDir devices, files;
    std::unique_ptr<ScanToolSim> sim;
    std::mutex mutex;
    std::vector<Report> reports;
};

} // namespace

TEST_F(Flasher, ProgressOfAProgramSectionOfTwoFullBlocks) {
    const Bytes section = pattern(4096, 1);
    const std::string path = package({{1, section}});
    ASSERT_EQ(flash(path), 0);

    // One report once the tool has entered, one at the start of each of the three blocks (0, 0.5
    // and 1.0), then the success report.
    ASSERT_EQ(reports.size(), 5u);
    const std::vector<std::pair<int, float>> expected = {{1, 0.0f}, {1, 0.0f}, {1, 0.5f}, {1, 1.0f}, {2, 1.0f}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(reports[i].status, expected[i].first) << i;
        EXPECT_FLOAT_EQ(reports[i].progress, expected[i].second) << i;
        EXPECT_EQ(reports[i].path.toStdString(), path);
    }
    EXPECT_GE(reports[4].at - reports[3].at, std::chrono::milliseconds(150)); // the pause after the pass
    // 4096 bytes is two full blocks, and a section whose size is a multiple of the block size ends
    // with an empty block, hence three header and data pairs.
    EXPECT_EQ(commands(), (std::vector<int>{0xC0, 0xC2, 0xC1, 0, 0xC1, 0, 0xC1, 0, 0xC3}));
    // Frame 6 is the header of that empty third block, the same bytes runPass sends in
    // flashpass_test.
    EXPECT_EQ(sim->frames()[6], (std::vector<uint8_t>{0xD1, 0xEE, 0xC1, 0x00, 0x50, 0x00, 0x08, 0x06, 0x00, 0xFF}));
    EXPECT_EQ(sim->memory().at(kProgramBase), section);
    EXPECT_TRUE(sim->violations().empty());
    EXPECT_TRUE(DevicePort::sharedManager().isOpenPort()); // the caller closes it after success
}

// Flag 1 lands at kProgramBase and flag 2 at kDataBase; the third package swaps the contents, so
// each section is placed by its flag and not by its size or order.
TEST_F(Flasher, EveryFlagFlashesItsSectionsByteForByte) {
    const Bytes program = pattern(5000, 3), data = pattern(2048 * 3 + 17, 9);
    ASSERT_EQ(flash(package({{1, program}}, "a_V1_EN_20240101.bin")), 0);
    EXPECT_EQ(sim->memory().at(kProgramBase), program);

    ASSERT_EQ(flash(package({{2, data}}, "b_V1_EN_20240101.bin")), 0);
    EXPECT_EQ(sim->memory().at(kDataBase), data);

    reports.clear();
    ASSERT_EQ(flash(package({{1, data}, {2, program}}, "c_V1_EN_20240101.bin")), 0);
    EXPECT_EQ(sim->memory().at(kProgramBase), data);
    EXPECT_EQ(sim->memory().at(kDataBase), program);
    EXPECT_TRUE(sim->violations().empty());
    float highest = 0;
    // The first report and the final status 2 are left out; the rest must never go back, so
    // progress runs across both sections instead of restarting for the second.
    for (size_t i = 1; i + 1 < reports.size(); ++i) {
        EXPECT_GE(reports[i].progress, highest);
        highest = reports[i].progress;
    }
    EXPECT_LE(highest, 1.0f);
    EXPECT_EQ(statuses().back(), 2);
}

TEST_F(Flasher, SilenceAtEachStepFailsAndNothingFollows) {
    const struct {
        Step step;
        int command;
    } cases[] = {
        {Step::Enter, 0xC0}, {Step::Erase, 0xC2}, {Step::BlockHeader, 0xC1}, {Step::BlockData, 0}, {Step::End, 0xC3}};
    for (const auto& c : cases) {
        // A new simulator per case, so the fault and commands() belong to this case only.
        sim.reset();
        ScanToolSim::Options o;
        o.deviceDir = devices.path();
        sim = std::make_unique<ScanToolSim>(o);
        ASSERT_TRUE(sim->start());
        sim->addFault({c.step, Kind::Silent});
        reports.clear();
        // A 100-byte section still reaches every step in cases: enter, erase, one header, one data
        // frame, end.
        EXPECT_EQ(flash(package({{1, pattern(100, 1)}})), -1);
        EXPECT_FALSE(DevicePort::sharedManager().isOpenPort());
        const std::vector<int> cmds = commands();
        ASSERT_GE(cmds.size(), 3u);
        // The failing frame was tried three times and was the last thing sent.
        EXPECT_EQ(std::vector<int>(cmds.end() - 3, cmds.end()), std::vector<int>(3, c.command));
        EXPECT_EQ(statuses().back(), -1);
        // A failed flash must never report success, not even for an earlier pass.
        for (int s : statuses())
            EXPECT_NE(s, 2);
    }
}

// A reply that comes after its step's time-out: the frame was sent again and the tool answers both copies. The
// second answer is dropped, never taken for the reply to the frame after it, and the flash completes.
TEST_F(Flasher, ALateReplyIsDroppedAndTheFlashCompletes) {
    // Keeps the fixture's pause and drops only the time-outs, so the tool's own 100 ms applies.
    KorvoUpdateSendProc::Timing t = KorvoUpdateSendProc::timing();
    t.timeouts = {}; // the tool's own: 100 ms for enter, header and end
    KorvoUpdateSendProc::setTiming(t);
    const struct {
        const char* what;
        Step step;
        // occurrence counts from 0, so 1 is the header of the second block. Both lateness values
        // exceed the 100 ms time-out, so the frame is resent before the late reply comes.
        int occurrence, lateMs;
    } cases[] = {{"header of block 1", Step::BlockHeader, 1, 150},
                 {"header of block 1", Step::BlockHeader, 1, 260},
                 {"enter", Step::Enter, 0, 150},
                 {"end of the first pass", Step::End, 0, 150}};
    // Two sections mean two passes, so the late end of the first pass is followed by the second
    // pass's enter, which must not take the stray reply.
    const Bytes program = pattern(5000, 5), data = pattern(3000, 6);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.lateMs) + " ms late");
        sim.reset();
        ScanToolSim::Options o;
        o.deviceDir = devices.path();
        sim = std::make_unique<ScanToolSim>(o);
        ASSERT_TRUE(sim->start());
        ScanToolSim::Fault late{c.step, Kind::Late, c.occurrence, 1};
        late.lateMs = c.lateMs;
        sim->addFault(late);
        EXPECT_EQ(flash(package({{1, program}, {2, data}})), 0);
        auto memory = sim->memory();
        // Both sections byte for byte, so the extra reply caused no block to be skipped or written
        // twice.
        EXPECT_TRUE(memory[kProgramBase] == program && memory[kDataBase] == data) << "not flashed byte for byte";
        EXPECT_TRUE(sim->violations().empty());
    }
}

TEST_F(Flasher, DeviceErrorToTheEraseReportsFailureTwice) {
    // Unlike silence, an error reply ends the flash at once: erase is sent once and the failure is
    // reported twice after the single running status.
    sim->addFault({Step::Erase, Kind::DeviceError, -1, -1, 0xE1});
    EXPECT_EQ(flash(package({{1, pattern(3000, 1)}})), -1);
    EXPECT_EQ(statuses(), (std::vector<int>{1, -1, -1}));
    EXPECT_EQ(commands(), (std::vector<int>{0xC0, 0xC2}));
    EXPECT_FALSE(DevicePort::sharedManager().isOpenPort());
}

TEST_F(Flasher, ShortVanishedAndSplitReplies) {
    // A too-short reply to the second block's header fails the flash.
    sim->addFault({Step::BlockHeader, Kind::ShortReply, 1, 1, 0xE1, 2});
    EXPECT_EQ(flash(package({{1, pattern(5000, 1)}})), -1);
    EXPECT_EQ(statuses().back(), -1);

    reports.clear();
    sim->clearFaults();
    // A block-data reply that arrives in pieces must be gathered, not taken as short.
    sim->addFault({Step::BlockData, Kind::SplitReply});
    ASSERT_EQ(flash(package({{1, pattern(5000, 2)}})), 0); // a reply in pieces is gathered
    EXPECT_EQ(sim->memory().at(kProgramBase), pattern(5000, 2));

    reports.clear();
    sim->clearFaults();
    // 20000 bytes is ten blocks, so occurrence 5 is the sixth header; after the tool vanishes, the
    // flash must give up in under 3 s with the port closed.
    sim->addFault({Step::BlockHeader, Kind::Vanish, 5});
    const auto t0 = Clock::now();
    EXPECT_EQ(flash(package({{1, pattern(20000, 3)}})), -1);
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(3));
    EXPECT_EQ(statuses().back(), -1);
    for (int s : statuses())
        EXPECT_NE(s, 2);
    EXPECT_FALSE(DevicePort::sharedManager().isOpenPort());
}

namespace {
// What a line holds that nobody reads, taken in frames of frameLength bytes.
size_t bytesALineHolds(size_t frameLength) {
    // No one reads the master side, so writes to the slave pile up in the pty until the
    // non-blocking write stops taking bytes. The result is 0 if no pty can be opened.
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 0;
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    // Raw mode, so the bytes are held as written with no echo or translation.
    tcsetattr(slave, TCSANOW, &raw);
    fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
    const Bytes frame(frameLength, 0x55);
    size_t held = 0;
    // Ends when a write returns -1 because the buffer is full, or returns 0.
    for (ssize_t n; (n = ::write(slave, frame.data(), frame.size())) > 0;)
        held += size_t(n);
    close(slave);
    close(master);
    return held;
}
} // namespace

// The tool stops reading in the middle of a block frame, a hung tool: the repeats of the frame fill the line until a
// write comes back short. The frame is not taken for sent, the log tells how much of it went, and the flash fails
// within its time-outs with the port closed.
TEST_F(Flasher, AToolThatStopsReadingMidFrameFailsTheFlashWithinItsTimeouts) {
    // A block-data frame is the block plus 6 bytes, the 2054 the log line names.
    constexpr size_t kFrame = kBlockSize + 6;
    ScanToolSim::Fault stop{Step::BlockHeader, Kind::StopReading, 1, 1};
    stop.readBytes = 1000;
    sim->addFault(stop);
    DevicePort::ExchangeTiming e = DevicePort::sharedManager().exchangeTiming();
    // Enough attempts for the repeats to fill what the line holds plus the 1000 bytes the tool
    // reads, plus two, so a short write happens before the attempts run out.
    e.attempts = int((bytesALineHolds(kFrame) + size_t(stop.readBytes)) / kFrame) + 2;
    e.writeLimitMs = 200;
    DevicePort::sharedManager().setExchangeTiming(e);
    std::vector<std::string> log;
    std::mutex logMutex;
    // Captures log lines for the check below; the previous sink goes back right after the flash.
    const syslogline::Sink previous = syslogline::setSink([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(logMutex);
        log.push_back(line);
    });
    const auto t0 = Clock::now();
    EXPECT_EQ(flash(package({{1, pattern(5000, 4)}})), -1);
    const auto elapsed = Clock::now() - t0;
    syslogline::setSink(previous);
    // Each attempt takes at most the write limit and the reply time-out; the bound leaves room for a busy machine.
    EXPECT_LT(elapsed, std::chrono::milliseconds(e.attempts * (e.writeLimitMs + 300) + 10000));
    EXPECT_EQ(statuses().back(), -1);
    for (int s : statuses())
        EXPECT_NE(s, 2);
    EXPECT_FALSE(DevicePort::sharedManager().isOpenPort());
    // Block 0 went whole and block 1's header was answered, but its data frame never arrived
    // complete, so the tool recorded no frame for it.
    EXPECT_EQ(commands(), (std::vector<int>{0xC0, 0xC2, 0xC1, 0, 0xC1})) << "block 1's data never arrived whole";
    // "took only N of 2054 bytes", with N neither none nor all of the frame.
    const std::string took = "took only ", of = " of " + std::to_string(kFrame) + " bytes";
    bool told = false;
    for (const std::string& line : log) {
        const size_t at = line.find(took), end = line.find(of);
        // sent stays 0 when either part of the pattern is missing or no number follows, which
        // counts as not told.
        size_t sent = 0;
        if (at != std::string::npos && end != std::string::npos)
            std::from_chars(line.data() + at + took.size(), line.data() + end, sent);
        told = told || (sent > 0 && sent < kFrame);
    }
    EXPECT_TRUE(told) << "no log line says that the frame went only in part";
}

TEST_F(Flasher, DamagedPackagesAreRefusedBeforeAnythingIsSent) {
    // Each kind of damage is made on the bytes between the two scramble calls, and the file is
    // written after the second. Each package must be refused with one running status and one
    // failure.
    Bytes plain = buildPackage({{1, pattern(500, 1)}});
    scramble(plain);
    Bytes offByOne = plain;
    // A byte near the end is changed by one.
    offByOne[offByOne.size() - 4] += 1;
    Bytes longLength = plain;
    longLength[13] = 0x10; // section length beyond the file
    // Only the first 13 bytes, ending before the section length at index 13.
    const Bytes truncated(plain.begin(), plain.begin() + 13);
    for (Bytes damaged : {offByOne, longLength, truncated}) {
        scramble(damaged);
        reports.clear();
        EXPECT_EQ(flash(files.write("bad_V1_EN_20240101.bin", damaged)), -1);
        EXPECT_EQ(statuses(), (std::vector<int>{1, -1}));
    }
    reports.clear();
    // A path that was never written.
    EXPECT_EQ(flash(files.file("missing.bin")), -1);
    EXPECT_EQ(statuses(), (std::vector<int>{1, -1}));
    // None of the refused packages sent a single frame.
    EXPECT_TRUE(sim->frames().empty());
}
