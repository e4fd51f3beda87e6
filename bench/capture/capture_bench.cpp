// The CPU that pluvo's print page takes while a tool sends a report without pause at 115200 baud, beside the desktop
// updater's report tab reading the same stream in the same run. Each program runs in a process of its own (the
// hosts capture_pluvo and capture_korvo: the program's window with its report page shown), on a simulated tool of
// its own in another process; the program's CPU time (all its threads, user and system) is read from /proc over a
// window after a warm-up, and given as % of one core and as a ratio. Usage: capture_bench <bench build folder>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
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

// A child process; signalled and waited for when it goes, never a pid below 1.
struct Child {
    pid_t pid = -1;
    int out = -1; // its standard output, when kept
    Child(const std::vector<std::string>& args, const std::vector<std::string>& env, bool keepOutput) {
        int fds[2] = {-1, -1};
        if (keepOutput && pipe(fds) != 0) {
            std::fprintf(stderr, "capture_bench: pipe failed: %s\n", std::strerror(errno));
            return;
        }
        pid = fork();
        if (pid < 0) {
            std::fprintf(stderr, "capture_bench: cannot start %s: %s\n", args[0].c_str(), std::strerror(errno));
            return;
        }
        if (pid == 0) {
            if (fds[1] >= 0) {
                dup2(fds[1], STDOUT_FILENO);
                ::close(fds[0]);
                ::close(fds[1]);
            } else if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) {
                dup2(null, STDOUT_FILENO);
                ::close(null);
            }
            for (const std::string& e : env)
                putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv;
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            std::fprintf(stderr, "capture_bench: cannot run %s: %s\n", args[0].c_str(), std::strerror(errno));
            _exit(127);
        }
        if (fds[1] >= 0) {
            ::close(fds[1]);
            out = fds[0];
        }
    }
    ~Child() {
        stop(SIGTERM);
        if (out >= 0) ::close(out);
    }
    bool running() const { return pid > 0; }
    // Everything it wrote to its standard output, once it has ended.
    std::string output() {
        std::string text;
        char buf[4096];
        for (ssize_t n; out >= 0 && (n = ::read(out, buf, sizeof buf)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            text.append(buf, size_t(n));
        }
        return text;
    }
    int wait() {
        if (pid <= 0) return -1;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void stop(int sig) {
        if (pid <= 0) return;
        kill(pid, sig);
        wait();
    }
};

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
        Child tool(
            {sim, "--dir", devices, "--quiet", "--paced", "--report", reportOption(), "--report-every", kReportEvery},
            {}, false);
        if (!tool.running()) {
            fs::remove_all(devices);
            return figure;
        }
        // The tool's link, under the name udev gives a USB serial port (its temporary link starts with a dot).
        const auto linked = [&] {
            for (const auto& e : fs::directory_iterator(devices))
                if (e.path().filename().string().rfind("usb-", 0) == 0) return true;
            return false;
        };
        const auto start = Clock::now();
        while (!linked() && Clock::now() - start < std::chrono::milliseconds(kLinkWaitMs))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!linked()) {
            std::fprintf(stderr, "capture_bench: the simulated tool made no link in %s\n", devices.c_str());
        } else {
            Child program({host, folder, std::to_string(kWarmUpSeconds + kMeasureSeconds + kHostSlackSeconds)},
                          {"SCANTOOL_SERIAL_DIR=" + devices, "QT_QPA_PLATFORM=offscreen"}, true);
            if (program.running()) {
                std::this_thread::sleep_for(std::chrono::seconds(kWarmUpSeconds));
                const auto t0 = Clock::now();
                const auto c0 = cpuSeconds(program.pid);
                std::this_thread::sleep_for(std::chrono::seconds(kMeasureSeconds));
                const auto c1 = cpuSeconds(program.pid);
                const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
                const std::string said = program.output();
                const int status = program.wait();
                figure.shown = said.substr(0, said.find('\n'));
                if (c0 && c1 && status == 0) {
                    figure.ok = true;
                    figure.percent = 100.0 * (*c1 - *c0) / wall;
                } else {
                    std::fprintf(stderr, "capture_bench: %s ended with status %d before the window closed\n",
                                 name.c_str(), status);
                }
            }
        }
    }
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
