// Cases about permissions must run where CI runs, which is as root, and root
// ignores permissions. The case then runs in a child process as "nobody".
// A case that cannot be set up fails under CI=true and is skipped elsewhere.
// Users, processes and limits are POSIX's; on other systems only the report
// of a case that cannot be set up is here.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include <csignal>

#ifndef _WIN32
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace lexor::test {

inline bool underCi()
{
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

// Reports a case that cannot be set up on this machine and ends the test: a
// failure under CI=true, a skip elsewhere.
#define LEXOR_CANNOT_SET_UP(why)                                                                                       \
    do {                                                                                                               \
        if (lexor::test::underCi())                                                                                    \
            FAIL() << "cannot set up this case: " << (why);                                                            \
        GTEST_SKIP() << (why);                                                                                         \
    } while (0)

#ifndef _WIN32
inline constexpr uid_t kNobody = 65534;

// Prefix of what runInChild returns when the child could not set up.
inline constexpr std::string_view kSetUpFailed = "set-up: ";

// Runs `body` in a forked child, as "nobody" when `unprivileged` and this
// process is root, and returns what `body` returned (empty for success by
// convention); "set-up: ..." when the child could not drop root.
inline std::string runInChild(const std::function<std::string()>& body, bool unprivileged = true)
{
    int fds[2];
    if (pipe(fds) != 0)
        return std::string(kSetUpFailed) + "pipe failed";
    const pid_t pid = fork();
    if (pid < 0)
        return std::string(kSetUpFailed) + "fork failed";
    if (pid == 0) {
        close(fds[0]);
        std::string result;
        if (unprivileged && geteuid() == 0
            && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            result = std::string(kSetUpFailed) + "cannot drop root: " + std::strerror(errno);
        else if (unprivileged && geteuid() == 0)
            result = std::string(kSetUpFailed) + "still root";
        else
            result = body();
        const ssize_t put = write(fds[1], result.data(), result.size());
        (void)put;
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        out += " child ended abnormally (status " + std::to_string(status) + ")";
    return out;
}

inline bool setUpFailed(const std::string& result) { return result.rfind(kSetUpFailed, 0) == 0; }

// In a child: writing past `bytes` raises SIGXFSZ, left at its default
// (ending the process), so the code under test must handle it itself. Holds
// for root too. Returns the set-up failure for runInChild, or empty.
inline std::string limitFileSize(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return std::string(kSetUpFailed) + "setrlimit failed";
    return {};
}
#endif

}  // namespace lexor::test
