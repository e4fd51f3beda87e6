// The CPU that pluvo's print page takes while a tool sends a report without pause at 115200 baud, beside the desktop
// updater's report tab reading the same stream in the same run. Each program runs in a process of its own (the
// hosts capture_pluvo and capture_korvo: the program's window with its report page shown), on a simulated tool of
// its own in another process; the program's CPU time (all its threads, user and system) is read from /proc over a
// window after a warm-up, and given as % of one core and as a ratio. Usage: capture_bench <bench build folder>
#include "SpawnedProgram.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
// Long enough for the device check, the probe and the page to settle; the window long enough for a steady figure.
constexpr int kWarmUpSeconds = 4;
constexpr int kMeasureSeconds = 10;
// The host ends itself this long after the window, so it is still there when the window closes.
constexpr int kHostSlackSeconds = 2;
// The tool starts its next report this soon after the last: the line never rests.
constexpr char kReportEvery[] = "0.001";
constexpr int kReportLines = 40;
// The simulated tool's link, named as udev names a USB serial port.
constexpr char kLinkName[] = "usb-ScanTool_Virtual_COM_Port_BENCH-if00";
// How long the simulated tool may take to make its link.
constexpr int kLinkWaitMs = 5000;

// A report as a tool prints it: numbered lines of a DTC listing, CR LF, escaped for the simulated tool's option.
std::string reportOption() {
    std::string text;
    for (int i = 1; i <= kReportLines; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "%02d P03%02d 01 MISFIRE RATE %d/1000 CYLINDER %d\\r\\n", i, i % 100, 10 + i,
                      i % 6 + 1);
        text += line;
    }
    return text;
}

// User and system CPU seconds of a process and all its threads so far.
std::optional<double> cpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(f, stat)) return std::nullopt;
    // The command name may hold blanks: the fields that count come after its closing parenthesis.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields 3 to 13 come before utime (14) and stime (15).
    for (int i = 3; i <= 13 && rest >> field; ++i) {
    }
    if (!(rest >> utime >> stime)) return std::nullopt;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

struct Figure {
    bool ok = false;
    double percent = 0; // of one core
    std::string shown;  // what the host said it shows at the end
};

Figure measure(const std::string& name, const std::string& sim, const std::string& host, const std::string& folder) {
    Figure figure;
    char pattern[] = "/tmp/capture-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::fprintf(stderr, "capture_bench: cannot make a folder for the simulated tool: %s\n", std::strerror(errno));
        return figure;
    }
    const std::string devices = pattern;
    {
        SpawnedProgram tool(sim,
                            {"--dir", devices, "--link", kLinkName, "--quiet", "--paced", "--report", reportOption(),
                             "--report-every", kReportEvery},
                            devices + ".sim.log");
        const std::string link = devices + "/" + kLinkName;
        const auto start = Clock::now();
        std::error_code ec;
        while (tool.started() && !fs::is_symlink(fs::symlink_status(link, ec)) &&
               Clock::now() - start < std::chrono::milliseconds(kLinkWaitMs))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!fs::is_symlink(fs::symlink_status(link, ec))) {
            std::fprintf(stderr, "capture_bench: the simulated tool made no link %s\n", link.c_str());
        } else {
            const std::string said = devices + ".host.log";
            SpawnedProgram program(host, {folder, std::to_string(kWarmUpSeconds + kMeasureSeconds + kHostSlackSeconds)},
                                   said, {"SCANTOOL_SERIAL_DIR=" + devices, "QT_QPA_PLATFORM=offscreen"});
            if (program.started()) {
                std::this_thread::sleep_for(std::chrono::seconds(kWarmUpSeconds));
                const auto t0 = Clock::now();
                const auto c0 = cpuSeconds(program.pid());
                std::this_thread::sleep_for(std::chrono::seconds(kMeasureSeconds));
                const auto c1 = cpuSeconds(program.pid());
                const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
                const int status = program.wait();
                // Its own line among what Qt may have said on the way.
                std::ifstream out(said);
                for (std::string line; std::getline(out, line);)
                    if (line.rfind("shown ", 0) == 0) figure.shown = line;
                if (c0 && c1 && status == 0) {
                    figure.ok = true;
                    figure.percent = 100.0 * (*c1 - *c0) / wall;
                } else {
                    std::fprintf(stderr, "capture_bench: %s ended with status %d before the window closed\n",
                                 name.c_str(), status);
                }
            } else {
                std::fprintf(stderr, "capture_bench: cannot start %s\n", host.c_str());
            }
            fs::remove(said);
        }
    }
    fs::remove(devices + ".sim.log");
    fs::remove_all(devices);
    return figure;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: capture_bench <bench build folder>\n");
        return 2;
    }
    const std::string build = argv[1];
    const std::string sim = build + "/tools/scantool-sim/scantool-sim";
    std::printf("a report without pause at 11520 bytes/s; CPU over %d s after %d s of warm-up\n", kMeasureSeconds,
                kWarmUpSeconds);
    const Figure pluvo = measure("pluvo", sim, build + "/bench/capture/capture_pluvo", build + "/dist/pluvo");
    const Figure desktop =
        measure("KorvoUpdate", sim, build + "/bench/capture/capture_korvo", build + "/dist/KorvoUpdate");
    if (pluvo.ok) std::printf("pluvo print page:       %6.2f%% of a core (%s)\n", pluvo.percent, pluvo.shown.c_str());
    if (desktop.ok)
        std::printf("KorvoUpdate report tab: %6.2f%% of a core (%s)\n", desktop.percent, desktop.shown.c_str());
    if (!pluvo.ok || !desktop.ok) return 1;
    std::printf("pluvo / KorvoUpdate:    %6.2f\n", desktop.percent > 0 ? pluvo.percent / desktop.percent : 0.0);
    return 0;
}
