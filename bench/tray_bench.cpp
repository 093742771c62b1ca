// Start-up to the tray icon, resident memory once idle (with the number of
// shared libraries loaded), and CPU time while idle, of Lexor against the
// minimal Qt tray program, and Lexor's start-up with a dictionary of a
// million entries against a small one, all watched from
// outside: started with fork/exec, their tray icons looked for on the X
// server (a mapped window of that process inside the tray host), their
// memory and CPU read from /proc, then ended with SIGTERM.
// Needs DISPLAY with a tray host running.
// Usage: lexor-bench-tray --lexor PATH --minimal PATH [--runs N] [--idle SECONDS]
//
// With --wine, PATHs are lexor.exe in its deployed folder and the minimal
// program built for Windows: both run under Wine from one copy of that
// folder, and only start-up and memory are measured, also of a second copy
// with learning that adapts. Wine's explorer
// docks the icons, so an icon is any window docked in the tray host, not
// one of the program's own. WINEPREFIX must name a prepared prefix whose
// explorer is kept running (bench/wine_tray_bench.sh does all that).
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "benchcommon.h"
#include "dict/dictcodec.h"

namespace fs = std::filesystem;
using lexor::bench::median;
using Clock = std::chrono::steady_clock;

namespace {

class XServer {
public:
    XServer()
    {
        conn_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(conn_)) {
            std::fprintf(stderr, "cannot connect to the X server (DISPLAY)\n");
            std::exit(1);
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, sizeof name - 1, name),
                                                           nullptr);
        pidAtom_ = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(r);
    }
    ~XServer() { xcb_disconnect(conn_); }

    // A mapped window of process `pid` (of any process when 0) that sits
    // inside another window (the tray host's), not at the top level: its
    // tray icon once docked. The tray host's own windows inside it carry no
    // process.
    bool trayIconShown(pid_t pid) { return host_ ? search(host_, 1, pid, host_) : search(root_, 0, pid, 0); }

    // From the next icon found on, look only inside the top-level window
    // that holds it: Wine has many top-level windows, and walking them all
    // every few milliseconds keeps the X server busy, which the programs
    // under Wine draw through too.
    void keepToTrayHost() { keepToHost_ = true; }

private:
    bool search(xcb_window_t w, int depth, pid_t pid, xcb_window_t top)
    {
        const std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(conn_, xcb_query_tree(conn_, w), nullptr), &free);
        if (!tree)
            return false;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int n = xcb_query_tree_children_length(tree.get());
        for (int i = 0; i < n; ++i) {
            const xcb_window_t childTop = depth == 0 ? children[i] : top;
            if (depth >= 1 && isMappedOf(children[i], pid)) {
                if (keepToHost_)
                    host_ = childTop;
                return true;
            }
            if (search(children[i], depth + 1, pid, childTop))
                return true;
        }
        return false;
    }

    bool isMappedOf(xcb_window_t w, pid_t pid)
    {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(
            conn_, xcb_get_window_attributes(conn_, w), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
        if (!viewable)
            return false;
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, w, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        bool match = false;
        if (p && xcb_get_property_value_length(p) == 4)
            match = pid == 0
                    || *static_cast<const std::uint32_t*>(xcb_get_property_value(p)) == static_cast<std::uint32_t>(pid);
        free(p);
        return match;
    }

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
    xcb_window_t host_ = 0;
    bool keepToHost_ = false;
};

// Under Wine the program is `wine PROGRAM.exe`, which execs its loader in
// the same process: the PID is the one that runs the .exe.
bool underWine = false;

pid_t start(const std::string& program, const fs::path& folder)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        // Qt's warnings would only clutter the table.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        if (underWine)
            execlp("wine", "wine", program.c_str(), static_cast<char*>(nullptr));
        else
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Milliseconds from the start until the icon is docked; nullopt on time-out
// or when the process ends first.
std::optional<double> waitForIcon(XServer& x, pid_t pid, Clock::time_point t0)
{
    while (Clock::now() - t0 < std::chrono::seconds(30)) {
        if (x.trayIconShown(underWine ? 0 : pid))
            return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
}

double rssMiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// The shared libraries the process has mapped: distinct files named *.so*.
int sharedLibraries(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> files;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t slash = line.find('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            files.insert(line.substr(slash));
    }
    return static_cast<int>(files.size());
}

// utime + stime in milliseconds.
double cpuMs(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold blanks.
    std::istringstream rest(all.substr(all.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

struct Program {
    const char* name;
    std::string path;
    fs::path folder;
    std::vector<double> startMs, rss, libraries;
};

// Wine's explorer takes an icon away only once it sees its program gone:
// the next start waits for an empty tray. True once empty.
bool waitForEmptyTray(XServer& x)
{
    for (const auto t0 = Clock::now(); Clock::now() - t0 < std::chrono::seconds(30);) {
        if (!x.trayIconShown(0))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// The first word of the command line, as the process shows it now.
std::string commandOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::string first;
    std::getline(in, first, '\0');
    return first;
}

int runUnderWine(const fs::path& lexorExe, const fs::path& minimalExe, int runs)
{
    std::string scratchTemplate = (fs::temp_directory_path() / "lexor-bench-XXXXXX").string();
    if (!mkdtemp(scratchTemplate.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    struct RemoveAtEnd {
        fs::path path;
        ~RemoveAtEnd() { fs::remove_all(path); }
    } removeAtEnd{scratchTemplate};
    // One folder for both, so they load the same DLLs from it; Lexor's
    // settings and a small dictionary beside it.
    const fs::path folder = fs::path(scratchTemplate) / "lexor";
    fs::copy(lexorExe.parent_path(), folder, fs::copy_options::recursive);
    fs::copy_file(minimalExe, folder / minimalExe.filename());
    const std::string settings = "[General]\r\nDic=main.lofw\r\n\r\n[TextOut]\r\nInterval=5\r\nDelay=5\r\n";
    writeText(folder / "main.lofw", lexor::dict::encodeRows(lexor::bench::makeRows(300)));
    writeText(folder / "lexor.ini", settings);
    // A second copy that learns: it opens its progress store at start.
    const fs::path learner = fs::path(scratchTemplate) / "learner";
    fs::copy(lexorExe.parent_path(), learner, fs::copy_options::recursive);
    fs::copy_file(folder / "main.lofw", learner / "main.lofw", fs::copy_options::overwrite_existing);
    writeText(learner / "lexor.ini", settings + "\r\n[Extras]\r\nAdapt=1\r\n");

    Program programs[] = {{"lexor.exe", (folder / lexorExe.filename()).string(), folder, {}, {}, {}},
                          {"minimal Qt tray", (folder / minimalExe.filename()).string(), folder, {}, {}, {}},
                          {"lexor.exe, Adapt=1", (learner / lexorExe.filename()).string(), learner, {}, {}, {}}};
    XServer x;
    x.keepToTrayHost();
    if (!waitForEmptyTray(x)) {
        std::fprintf(stderr, "the tray holds an icon before the first start\n");
        return 1;
    }
    auto once = [&](Program& p, int run, bool measure) {
        const auto t0 = Clock::now();
        const pid_t pid = start(p.path, p.folder);
        const std::optional<double> ms = waitForIcon(x, pid, t0);
        if (!ms) {
            std::fprintf(stderr, "%s: no tray icon in run %d (is explorer running in WINEPREFIX?)\n", p.name, run);
            stop(pid);
            return false;
        }
        // The memory read below must be the program's: `wine` has to have
        // become the process that runs the .exe, not have started it.
        if (commandOf(pid).find(fs::path(p.path).filename().string()) == std::string::npos) {
            std::fprintf(stderr, "%s: process %d runs \"%s\", not the program\n", p.name, static_cast<int>(pid),
                         commandOf(pid).c_str());
            stop(pid);
            return false;
        }
        if (measure) {
            p.startMs.push_back(*ms);
            std::this_thread::sleep_for(std::chrono::seconds(3));
            p.rss.push_back(rssMiB(pid));
        }
        stop(pid);
        if (!waitForEmptyTray(x)) {
            std::fprintf(stderr, "%s: its icon stays in the tray after it ended\n", p.name);
            return false;
        }
        return true;
    };
    // One run of each first, unmeasured: it fills the page cache.
    for (Program& p : programs)
        if (!once(p, 0, false))
            return 1;
    for (int run = 1; run <= runs; ++run)
        for (Program& p : programs)
            if (!once(p, run, true))
                return 1;

    const double startL = median(programs[0].startMs), startM = median(programs[1].startMs);
    const double rssL = median(programs[0].rss), rssM = median(programs[1].rss);
    const double startA = median(programs[2].startMs), rssA = median(programs[2].rss);
    std::printf("Under Wine: start-up to the tray icon and memory once idle of lexor.exe, without\n"
                "and with learning (Adapt=1), against a minimal Qt tray program built the same way\n"
                "(median of %d runs each; aim: every ratio <= 1.25)\n\n",
                runs);
    std::printf("%-22s %12s %12s %12s %9s %9s %9s\n", "", "lexor.exe", "Adapt=1", "minimal", "lexor/min", "Adapt/min",
                "Adapt/lexor");
    std::printf("%-22s %12.1f %12.1f %12.1f %9.2f %9.2f %9.2f\n", "start-up ms", startL, startA, startM,
                startL / startM, startA / startM, startA / startL);
    std::printf("%-22s %12.1f %12.1f %12.1f %9.2f %9.2f %9.2f\n", "resident MiB", rssL, rssA, rssM, rssL / rssM,
                rssA / rssM, rssA / rssL);
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    std::string lexor, minimal;
    int runs = 5;
    int idleSeconds = 60;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--wine") {
            underWine = true;
            continue;
        }
        if (i + 1 == argc)
            break;
        if (a == "--lexor")
            lexor = argv[i + 1];
        else if (a == "--minimal")
            minimal = argv[i + 1];
        else if (a == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--idle")
            idleSeconds = std::max(1, std::atoi(argv[i + 1]));
        ++i;
    }
    if (lexor.empty() || minimal.empty()) {
        std::fprintf(stderr, "usage: %s [--wine] --lexor PATH --minimal PATH [--runs N] [--idle SECONDS]\n", argv[0]);
        return 2;
    }
    if (underWine)
        return runUnderWine(lexor, minimal, runs);

    // Lexor reads lexor.ini beside its executable: it runs from a copy in a
    // scratch folder with its settings and a small dictionary.
    std::string scratchTemplate = (fs::temp_directory_path() / "lexor-bench-XXXXXX").string();
    if (!mkdtemp(scratchTemplate.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path scratch = scratchTemplate;
    struct RemoveAtEnd {
        fs::path path;
        ~RemoveAtEnd() { fs::remove_all(path); }
    } removeAtEnd{scratch};
    const fs::path lexorFolder = scratch / "lexor", minimalFolder = scratch / "minimal";
    fs::create_directories(lexorFolder);
    fs::create_directories(minimalFolder);
    fs::copy_file(lexor, lexorFolder / "lexor");
    fs::copy_file(minimal, minimalFolder / "lexor-tray-minimal");
    // A second copy in a folder of its own with a dictionary of a million
    // entries: what the size of the dictionary adds to the start.
    const fs::path largeFolder = scratch / "large";
    fs::create_directories(largeFolder);
    fs::copy_file(lexor, largeFolder / "lexor");
    const std::string settings = "[General]\r\nDic=main.lofw\r\n\r\n[TextOut]\r\nInterval=5\r\nDelay=5\r\n";
    writeText(lexorFolder / "main.lofw", lexor::dict::encodeRows(lexor::bench::makeRows(300)));
    writeText(lexorFolder / "lexor.ini", settings);
    constexpr int kLargeEntries = 1000000;
    writeText(largeFolder / "main.lofw", lexor::dict::encodeRows(lexor::bench::makeRows(kLargeEntries)));
    writeText(largeFolder / "lexor.ini", settings);
    const double largeMB = static_cast<double>(fs::file_size(largeFolder / "main.lofw")) / 1e6;

    Program programs[] = {
        {"lexor", (lexorFolder / "lexor").string(), lexorFolder, {}, {}, {}},
        {"minimal Qt tray", (minimalFolder / "lexor-tray-minimal").string(), minimalFolder, {}, {}, {}},
        {"lexor, 1,000,000 entries", (largeFolder / "lexor").string(), largeFolder, {}, {}, {}}};
    XServer x;
    constexpr auto kSettle = std::chrono::seconds(3);

    // One run of each first, unmeasured: it fills the page cache.
    for (Program& p : programs) {
        const pid_t pid = start(p.path, p.folder);
        if (!waitForIcon(x, pid, Clock::now())) {
            std::fprintf(stderr, "%s shows no tray icon: is a tray host running on DISPLAY?\n", p.name);
            stop(pid);
            return 1;
        }
        stop(pid);
    }
    for (int run = 0; run < runs; ++run) {
        for (Program& p : programs) {
            const auto t0 = Clock::now();
            const pid_t pid = start(p.path, p.folder);
            const std::optional<double> ms = waitForIcon(x, pid, t0);
            if (!ms) {
                std::fprintf(stderr, "%s: no tray icon in run %d\n", p.name, run + 1);
                stop(pid);
                return 1;
            }
            p.startMs.push_back(*ms);
            std::this_thread::sleep_for(kSettle);
            p.rss.push_back(rssMiB(pid));
            p.libraries.push_back(sharedLibraries(pid));
            stop(pid);
        }
    }

    // Idle: Lexor and the minimal program at once over the same stretch of time.
    pid_t pids[2];
    for (int i = 0; i < 2; ++i) {
        pids[i] = start(programs[i].path, programs[i].folder);
        if (!waitForIcon(x, pids[i], Clock::now())) {
            std::fprintf(stderr, "%s: no tray icon for the idle run\n", programs[i].name);
            for (int j = 0; j <= i; ++j)
                stop(pids[j]);
            return 1;
        }
    }
    std::this_thread::sleep_for(kSettle);
    double cpu0[2], cpu1[2], idleRss[2];
    for (int i = 0; i < 2; ++i)
        cpu0[i] = cpuMs(pids[i]);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    for (int i = 0; i < 2; ++i) {
        cpu1[i] = cpuMs(pids[i]);
        idleRss[i] = rssMiB(pids[i]);
        stop(pids[i]);
    }

    const double startL = median(programs[0].startMs), startM = median(programs[1].startMs);
    const double rssL = median(programs[0].rss), rssM = median(programs[1].rss);
    const double libsL = median(programs[0].libraries), libsM = median(programs[1].libraries);
    std::printf("Start-up to the tray icon and memory once idle, against a minimal Qt tray program\n");
    std::printf("(median of %d runs each, shared libraries loaded in brackets; aim: ratio <= 1.25)\n\n", runs);
    std::printf("%-22s %16s %16s %7s\n", "", "lexor", "minimal", "ratio");
    std::printf("%-22s %9.1f (%3.0f) %9.1f (%3.0f) %7.2f\n", "start-up ms", startL, libsL, startM, libsM,
                startL / startM);
    std::printf("%-22s %9.1f (%3.0f) %9.1f (%3.0f) %7.2f\n", "resident MiB", rssL, libsL, rssM, libsM, rssL / rssM);
    std::printf("%-22s %16.0f %16.0f %7.2f\n", "shared libraries", libsL, libsM, libsL / libsM);

    const double startLarge = median(programs[2].startMs), rssLarge = median(programs[2].rss);
    std::printf("\nStart-up with a dictionary of 1,000,000 entries (%.1f MB), against 300 entries\n"
                "(same runs; aim: ratio <= 1.3)\n\n",
                largeMB);
    std::printf("%-22s %16s %16s %7s\n", "", "1,000,000", "300", "ratio");
    std::printf("%-22s %16.1f %16.1f %7.2f\n", "start-up ms", startLarge, startL, startLarge / startL);
    std::printf("%-22s %16.1f %16.1f %7.2f\n", "resident MiB", rssLarge, rssL, rssLarge / rssL);
    std::printf("\nIdle: CPU time over the same %d s, waiting for the next word (aim: near zero;\n"
                "the system counts it in steps of %.0f ms)\n\n",
                idleSeconds, 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK)));
    const double usedL = cpu1[0] - cpu0[0], usedM = cpu1[1] - cpu0[1];
    std::printf("%-22s %12.0f %12.0f %7s\n", "CPU ms", usedL, usedM,
                usedM > 0 ? std::to_string(usedL / usedM).substr(0, 4).c_str() : "-");
    std::printf("%-22s %11.3f%% %11.3f%%\n", "of one core", usedL / (idleSeconds * 10.0), usedM / (idleSeconds * 10.0));
    std::printf("%-22s %12.1f %12.1f %7.2f\n", "resident MiB after", idleRss[0], idleRss[1], idleRss[0] / idleRss[1]);
    return 0;
}
