/*
 * Drives the update check over real HTTP on the loopback interface, with servers that send
 * scripted raw bytes. A reply goes through httpGet, which yields a body or a failure, and the
 * check turns that into a status, a version text and a message for the tests to compare. Tests
 * that run the check then list the test directory to show that Lexor.tmp is gone. The tests share
 * one process-wide Qt application object and the proxy variables of the environment, so a test
 * that changes those variables must put them back before it ends.
 */
#include "update/updatecheck.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/HttpGet.h"
#include "test_http_server.h"

namespace {

namespace fs = std::filesystem;
using lexor::kit::httpGet;
using lexor::kit::HttpOptions;
using lexor::test::httpResponse;
using lexor::test::redirectTo;
using lexor::test::Reply;
using lexor::test::TestHttpServer;
using lexor::update::CheckResult;
using lexor::update::CheckStatus;

// The check as the About window runs it: over the program's HTTP client.
CheckResult checkForUpdate(const std::string& url, const std::string& tempPath, const HttpOptions& options = {})
{
    // The lambda holds options by reference, and a defaulted argument lives only until the
    // caller's full expression ends, so the fetcher must not be kept beyond the check.
    return lexor::update::checkForUpdate(url, tempPath, [&options](const std::string& address, std::string& body) {
        return httpGet(address, body, options);
    });
}

TestHttpServer::Handler always(std::string raw)
{
    // Captures a copy of the raw text, because the server calls the handler after this function
    // has returned. The requested path is ignored.
    return [raw](const std::string&) { return Reply{raw}; };
}

// Each test gets its own directory for "Lexor.tmp".
class TempDirTest : public ::testing::Test {
protected:
    // Runs once for each suite built on this fixture, so several times in one process; hence the
    // test for an existing application object. That object is never deleted and serves the later
    // suites too.
    static void SetUpTestSuite()
    {
        // The request runs in a local event loop.
        static int argc = 1;
        // Static like argc, because QCoreApplication refers to both for as long as it exists, far
        // beyond this call.
        static char name[] = "update_updatecheck_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        // The loopback server must be reached directly, whatever the shell says.
        qputenv("no_proxy", "*");
        qputenv("NO_PROXY", "*");
    }
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        dir_ = fs::path(tmp_.path().toStdString());
        tempPath_ = (dir_ / "Lexor.tmp").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Files in the test directory other than those the test made itself.
    std::vector<std::string> leftovers(const std::vector<std::string>& own = {}) const
    {
        // The names come in no fixed order, which does not matter while callers compare with an
        // empty list. A symbolic link is listed under its own name.
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (std::find(own.begin(), own.end(), name) == own.end())
                left.push_back(name);
        }
        return left;
    }
    void writeFile(const std::string& name, const std::string& text) const
    {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

    QTemporaryDir tmp_;
    fs::path dir_;
    std::string tempPath_;
};

using Strings = std::vector<std::string>;

// ---- Version files served over HTTP ----

struct ServedCase {
    const char* name;
    std::string raw;  // the whole HTTP response
    CheckStatus status;
    std::string versionText = {};
    std::string message = {};
};

void PrintTo(const ServedCase& c, std::ostream* os) { *os << c.name; }

class UpdateCheckServed : public TempDirTest, public ::testing::WithParamInterface<ServedCase> {};

// The single request shows that a broken or refused answer is not asked for again, and the empty
// directory that the temporary file goes away on failure as well as on success.
TEST_P(UpdateCheckServed, ResultAndNoTempFileLeft)
{
    const ServedCase& c = GetParam();
    TestHttpServer server(always(c.raw));
    const CheckResult r = checkForUpdate(server.url(), tempPath_);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.versionText, c.versionText);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(leftovers(), Strings{});
}

const char* const kPage = "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n"
                          "<body><h1>Not Found</h1></body></html>\n";

// The build number decides: 171 is an update even with no text after it, 170 is none. In the
// Chunked row the sizes 4 and 6 cover "171\n" and "1.7.1\n", which join to a two-line version
// file. BareLineFeeds announces 8 bytes, the exact length of "171\n1.8\n", while TwoLengths
// announces both 8 and 4 and is refused. ShortBody delivers 8 of 100 bytes. The last argument
// makes each row's name part of its test name, so names must be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Bodies, UpdateCheckServed,
    ::testing::Values(
        ServedCase{"Newer", httpResponse(200, "OK", "171\r\n1.7.1\r\n"), CheckStatus::UpdateAvailable, "1.7.1"},
        ServedCase{"Same", httpResponse(200, "OK", "170\r\n1.7\r\n"), CheckStatus::NoUpdate},
        ServedCase{"RestOfLineIgnored", httpResponse(200, "OK", "171 beta\n1.8\n"), CheckStatus::UpdateAvailable,
                   "1.8"},
        ServedCase{"EmptyLinesFirst", httpResponse(200, "OK", "\n\n171\n1.8\n"), CheckStatus::UpdateAvailable, "1.8"},
        ServedCase{"OnlyBuild", httpResponse(200, "OK", "171"), CheckStatus::UpdateAvailable, ""},
        ServedCase{"Untrimmed", httpResponse(200, "OK", "171\n 1.8 beta \n"), CheckStatus::UpdateAvailable,
                   " 1.8 beta "},
        ServedCase{"Int32Max", httpResponse(200, "OK", "2147483647\n9.9\n"), CheckStatus::UpdateAvailable, "9.9"},
        ServedCase{"Chunked",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                   "4\r\n171\n\r\n6\r\n1.7.1\n\r\n0\r\n\r\n",
                   CheckStatus::UpdateAvailable, "1.7.1"},
        ServedCase{"ChunkExtensionsAndTrailer",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                   "4;x=y\r\n171\n\r\n6\r\n1.7.1\n\r\n0\r\nX-Sum: 1\r\n\r\n",
                   CheckStatus::UpdateAvailable, "1.7.1"},
        // Chunks decide the end, whatever length stands beside them.
        ServedCase{"ChunkedBesideALength",
                   "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n"
                   "8\r\n171\n1.8\n\r\n0\r\n\r\n",
                   CheckStatus::UpdateAvailable, "1.8"},
        ServedCase{"InterimAnswerFirst", "HTTP/1.1 100 Continue\r\n\r\n" + httpResponse(200, "OK", "171\n1.8\n"),
                   CheckStatus::UpdateAvailable, "1.8"},
        ServedCase{"UntilClose", "HTTP/1.0 200 OK\r\n\r\n171\n1.8\n", CheckStatus::UpdateAvailable, "1.8"},
        ServedCase{"BareLineFeeds", "HTTP/1.1 200 OK\nContent-Length: 8\n\n171\n1.8\n", CheckStatus::UpdateAvailable,
                   "1.8"},
        ServedCase{"NoStatusLine", "171\n1.8\n", CheckStatus::NoUpdate},
        ServedCase{"TwoLengths", "HTTP/1.1 200 OK\r\nContent-Length: 8\r\nContent-Length: 4\r\n\r\n171\n1.8\n",
                   CheckStatus::NoUpdate},
        ServedCase{"EmptyBody", httpResponse(200, "OK", ""), CheckStatus::NoUpdate},
        ServedCase{"NotFoundEmpty", httpResponse(404, "Not Found", ""), CheckStatus::NoUpdate},
        // An error page is no answer: no notice and no error report.
        ServedCase{"NotFoundPage", httpResponse(404, "Not Found", kPage), CheckStatus::NoUpdate},
        ServedCase{"ServerErrorWithAVersion", httpResponse(500, "Internal Server Error", "171\n1.8\n"),
                   CheckStatus::NoUpdate},
        ServedCase{"PageWithOk", httpResponse(200, "OK", kPage), CheckStatus::BadVersionFile, "",
                   "Неверный номер версии \"<!DOCTYPE\" в файле версии."},
        ServedCase{"TrailingLetters", httpResponse(200, "OK", "171abc\n1.8\n"), CheckStatus::BadVersionFile, "",
                   "Неверный номер версии \"171abc\" в файле версии."},
        // 171 + 2^32: a parser that wraps would announce an update.
        ServedCase{"Beyond32Bits", httpResponse(200, "OK", "4294967467\n1.8\n"), CheckStatus::BadVersionFile, "",
                   "Неверный номер версии \"4294967467\" в файле версии."},
        // The connection closes before the announced length: no complete response,
        // so nothing is stored although a whole version file arrived.
        ServedCase{"ShortBody", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n171\n1.9\n",
                   CheckStatus::NoUpdate}),
    [](const auto& info) { return std::string(info.param.name); });

// 5000 letters without a blank form one item that is no number. The message must quote enough of
// it to be recognised, at least eight letters, and yet stay under 200 bytes, where each Cyrillic
// letter takes two in UTF-8.
TEST_F(TempDirTest, LongBadItemIsShortenedInMessage)
{
    TestHttpServer server(always(httpResponse(200, "OK", std::string(5000, 'x'))));
    const CheckResult r = checkForUpdate(server.url(), tempPath_);
    EXPECT_EQ(r.status, CheckStatus::BadVersionFile);
    EXPECT_LT(r.message.size(), 200u);
    EXPECT_NE(r.message.find("xxxxxxxx"), std::string::npos);
    EXPECT_EQ(leftovers(), Strings{});
}

TEST_F(TempDirTest, OversizedBodyIsCutAndStillRead)
{
    std::string big = "171\n1.9\n";
    // The filler starts after the second line feed, so it cannot run into the version text.
    big.resize(1024 * 1024, 'x');
    TestHttpServer server(always(httpResponse(200, "OK", big)));

    std::string body;
    EXPECT_TRUE(httpGet(server.url(), body));
    // Of 1048576 bytes sent, the first 65536 are kept and the call still succeeds. Both version
    // lines lie in the first 8 bytes, so the cut cannot touch them.
    EXPECT_EQ(body.size(), 64u * 1024u);
    EXPECT_EQ(body, big.substr(0, body.size()));

    const CheckResult r = checkForUpdate(server.url(), tempPath_);
    EXPECT_EQ(r.status, CheckStatus::UpdateAvailable);
    EXPECT_EQ(r.versionText, "1.9");
    EXPECT_EQ(leftovers(), Strings{});
}

TEST_F(TempDirTest, RequestNamesProgramAndBuild)
{
    TestHttpServer server(always(httpResponse(200, "OK", "170\n")));
    std::string body;
    ASSERT_TRUE(httpGet(server.url(), body));
    ASSERT_EQ(server.heads().size(), 1u);
    const std::string head = server.heads()[0];
    EXPECT_EQ(head.rfind("GET /version.txt HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("User-Agent: Lexor/"), std::string::npos) << head;
    EXPECT_NE(head.find("170"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"), std::string::npos) << head;
}

// ---- Hostile servers ----

#ifdef __linux__
// The process's peak resident memory since the last reset, in KiB.
long peakKiB()
{
    // The line looks like "VmHWM:  5120 kB": substr(6) cuts the label, and stol skips the blanks
    // and stops before the unit. Without such a line the result is -1.
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

bool resetPeak()
{
    std::ofstream out("/proc/self/clear_refs");
    // Writing 5 to clear_refs makes the kernel set the peak back to the current resident size. The
    // flush forces the write to happen now, so that a refusal shows in the returned value.
    return bool(out << "5" << std::flush);
}
#endif

struct HostileCase {
    const char* name;
    Reply reply;
    bool ok;                // whether the answer still counts as received
    std::size_t bodyBytes;  // what is kept of its body then
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileServer : public TempDirTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileServer, BoundedInMemoryAndTime)
{
    const HostileCase& c = GetParam();
    TestHttpServer server(always(httpResponse(200, "OK", "170\n")));
    TestHttpServer hostile([&c](const std::string&) { return c.reply; });
    // Warm up what the first request loads (the proxy lookup, the resolver).
    std::string body;
    (void)httpGet(server.url(), body);

    HttpOptions quick;
    // Two seconds for the whole exchange, not for each read; the bound of 3500 ms below leaves 1.5
    // s for slow machines.
    quick.totalTimeoutSeconds = 2;
#ifdef __linux__
    ASSERT_TRUE(resetPeak());
    // Taken after the warm-up and the reset, so memory the first request needed does not count
    // against the hostile answer.
    const long before = peakKiB();
#endif
    const auto t0 = std::chrono::steady_clock::now();
    // The body still holds the warm-up's text at this point, so a case expecting 0 bytes also
    // shows that httpGet clears what was there.
    const bool ok = httpGet(hostile.url(), body, quick);
    const auto elapsed = std::chrono::steady_clock::now() - t0;

    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(body.size(), c.bodyBytes);
    if (c.ok) {
        EXPECT_EQ(body, std::string(c.bodyBytes, 'x'));
    }
#ifdef __linux__
    // 64 KiB of body, 16 KiB of head and a socket buffer, with room for the
    // allocator: far below what an unbounded reader reaches in two seconds.
    EXPECT_LT(peakKiB() - before, 8 * 1024);
#endif
    // The limit holds however busy the server keeps the connection.
    EXPECT_LT(elapsed, std::chrono::milliseconds(3500));
}

const std::string kX(16 * 1024, 'x');

// Rows that reach the 64 KiB cap succeed with a cut body; the others never complete a head or a
// body, and nothing is kept. SlowBody gets one byte every 50 ms, about 40 of its 100 in two
// seconds, so the time limit strikes first. 7FFFFFFFFFFFFFFF is the largest signed 64-bit number,
// where adding anything overflows, and the length in HugeLength does not fit 64 bits at all. The
// endless zeros keep a chunk size at 0 while its line never ends.
INSTANTIATE_TEST_SUITE_P(
    Answers, HostileServer,
    ::testing::Values(
        HostileCase{"ChunkedHugeSize",
                    {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7FFFFFFFFFFFFFFF\r\n", false, kX},
                    true,
                    64 * 1024},
        HostileCase{"ChunkSizeLineWithoutEnd",
                    {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", false, std::string(4096, '0')},
                    false,
                    0},
        HostileCase{"EndlessHeaderLine", {"HTTP/1.1 200 OK\r\nX-Pad: ", false, std::string(4096, 'a')}, false, 0},
        HostileCase{"EndlessHeaders", {"HTTP/1.1 200 OK\r\n", false, "X-Pad: a\r\n"}, false, 0},
        HostileCase{"EndlessInterimAnswers", {"", false, "HTTP/1.1 100 Continue\r\n\r\n"}, false, 0},
        HostileCase{"SlowTrickle", {"HTTP/1.1 200 OK\r\n", false, "X", std::chrono::milliseconds(50)}, false, 0},
        HostileCase{"SlowBody",
                    {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", false, "x", std::chrono::milliseconds(50)},
                    false,
                    0},
        HostileCase{"HugeLength",
                    {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", false, kX},
                    true,
                    64 * 1024},
        HostileCase{"HugeBodyUntilClose", {"HTTP/1.1 200 OK\r\n\r\n", false, kX}, true, 64 * 1024}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// On Windows the proxy comes from the system's own settings, not from the
// environment.
TEST_F(TempDirTest, ProxyOfTheEnvironmentGetsTheWholeAddress)
{
    // This server plays the proxy. The host asked for is in the reserved .example domain and has
    // no address, so an answer can come only through the proxy.
    TestHttpServer proxy(always(httpResponse(200, "OK", "171\n1.9\n")));
    const std::string address = "http://127.0.0.1:" + std::to_string(proxy.port());
    // The suite's set-up exempted every host from proxies; without lifting that, the request would
    // go to the host directly.
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    qputenv("http_proxy", QByteArray::fromStdString(address));
    std::string body;
    // The result is stored and checked only after the environment is restored, since a failed
    // ASSERT leaves the test at once and later tests need the exemption.
    const bool ok = httpGet("http://lexor.example/version.txt", body);
    qunsetenv("http_proxy");
    qputenv("no_proxy", "*");
    qputenv("NO_PROXY", "*");

    EXPECT_TRUE(ok);
    EXPECT_EQ(body, "171\n1.9\n");
    ASSERT_EQ(proxy.heads().size(), 1u);
    const std::string head = proxy.heads()[0];
    // A proxy is sent the absolute address in the request line, where a server reached directly
    // gets only the path. Host still names the target and not the proxy.
    EXPECT_EQ(head.rfind("GET http://lexor.example/version.txt HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nHost: lexor.example\r\n"), std::string::npos) << head;
}
#endif

// ---- Failures of the exchange ----

// Nothing listens: no update, no message, and a "Lexor.tmp" left over from
// an earlier run (`stale`) is gone as well.
class NoServer : public TempDirTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NoServer, MeansNoUpdateAndNoTempFile)
{
    // Build 999 is above 170, so a check that read the stale file would report an update and fail
    // here.
    if (GetParam())
        writeFile("Lexor.tmp", "999\nold\n");
    const std::string url = "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/version.txt";
    const auto t0 = std::chrono::steady_clock::now();
    const CheckResult r = checkForUpdate(url, tempPath_);
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(r.status, CheckStatus::NoUpdate);
    EXPECT_TRUE(r.message.empty());
    EXPECT_EQ(leftovers(), Strings{});
    // A refused connection ends at once, not at the connect time-out.
    EXPECT_LT(elapsed, std::chrono::seconds(4));
}

INSTANTIATE_TEST_SUITE_P(TempFileBefore, NoServer, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Stale" : "None"); });

TEST_F(TempDirTest, SilentServerEndsAtTimeOut)
{
    // The request is read, as the count below shows, but no byte comes back, so the total time
    // limit is what ends the exchange.
    TestHttpServer server([](const std::string&) { return Reply{"", true}; });
    HttpOptions quick;
    quick.totalTimeoutSeconds = 1;
    const auto t0 = std::chrono::steady_clock::now();
    const CheckResult r = checkForUpdate(server.url(), tempPath_, quick);
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(r.status, CheckStatus::NoUpdate);
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(leftovers(), Strings{});
    // Sanity bound only: well below the default 10 s, so the option took effect.
    EXPECT_LT(elapsed, std::chrono::seconds(8));
}

#ifndef _WIN32
// Making a link there needs a privilege users do not have.
TEST_F(TempDirTest, PlantedLinkIsNeverFollowed)
{
    // A check that opened the existing path for writing would follow the link and overwrite this
    // file.
    writeFile("precious", "the user's own text");
    fs::create_symlink(dir_ / "precious", tempPath_);
    TestHttpServer server(always(httpResponse(200, "OK", "171\n1.8\n")));
    const CheckResult r = checkForUpdate(server.url(), tempPath_);
    EXPECT_EQ(r.status, CheckStatus::UpdateAvailable);
    std::ifstream in(dir_ / "precious", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own text");
    EXPECT_EQ(leftovers({"precious"}), Strings{});
}
#endif

TEST_F(TempDirTest, TempFileThatCannotBeMadeStopsBeforeRequest)
{
    // A path below a regular file cannot be created by any user, root included, which a folder
    // made read-only would not ensure.
    writeFile("plain", "a regular file, not a directory");
    const std::string badPath = (dir_ / "plain" / "Lexor.tmp").string();
    TestHttpServer server(always(httpResponse(200, "OK", "171\n1.8\n")));

    const CheckResult r = checkForUpdate(server.url(), badPath);
    EXPECT_EQ(r.status, CheckStatus::TempFileFailed);
    EXPECT_NE(r.message.find(badPath), std::string::npos) << r.message;
    EXPECT_EQ(r.message.rfind("Не удалось создать файл", 0), 0u) << r.message;
    EXPECT_TRUE(r.versionText.empty());
    // No request went out: the temporary file has to be made before the server is asked.
    EXPECT_EQ(server.requests(), 0);
    EXPECT_EQ(leftovers({"plain"}), Strings{});
}

// ---- Redirects ----

class RefusedRedirect : public TempDirTest, public ::testing::WithParamInterface<const char*> {};

// Each scheme gets a target that would give an attempt away: the bait file for "file", and this
// server's own port for the others.
TEST_P(RefusedRedirect, NotFollowedAndNothingRead)
{
    // Bait that would announce an update if the redirect were followed.
    writeFile("bait.txt", "171\n9.9\n");
    const std::string bait = (dir_ / "bait.txt").string();
    // The port is known only after the server is built, so the handler reads this variable at
    // request time, and it must be set before the first request. What the handler refers to is
    // declared ahead of the server and so outlives it.
    std::atomic<int> port{0};
    const std::string scheme = GetParam();
    TestHttpServer server([&](const std::string&) {
        const std::string target = scheme == "file"
                                       ? "file://" + bait
                                       : scheme + "://127.0.0.1:" + std::to_string(port.load()) + "/version.txt";
        return Reply{redirectTo(target)};
    });
    port = server.port();

    // Short time-out: a followed ftp redirect would otherwise wait 10 s for
    // a greeting that never comes.
    HttpOptions quick;
    quick.totalTimeoutSeconds = 1;
    std::string body;
    EXPECT_FALSE(httpGet(server.url(), body, quick));
    EXPECT_TRUE(body.empty());

    const CheckResult r = checkForUpdate(server.url(), tempPath_, quick);
    EXPECT_EQ(r.status, CheckStatus::NoUpdate);
    // One request for each call and no further connection.
    EXPECT_EQ(server.requests(), 2);
    // An ftp client waits for the server to speak first and would send no request, so connections
    // are counted too.
    EXPECT_EQ(server.connections(), 2);
    EXPECT_EQ(leftovers({"bait.txt"}), Strings{});
}

INSTANTIATE_TEST_SUITE_P(Schemes, RefusedRedirect, ::testing::Values("file", "ftp", "gopher", "dict"));

TEST_F(TempDirTest, NonHttpAddressIsRefused)
{
    writeFile("bait.txt", "171\n9.9\n");
    std::string body;
    EXPECT_FALSE(httpGet("file://" + (dir_ / "bait.txt").string(), body));
    EXPECT_TRUE(body.empty());
}

// "/hop/N" redirects to "/hop/N-1"; "/hop/0" serves the version file.
TestHttpServer::Handler hops(const std::atomic<int>& port)
{
    // For "/hop/3" the text after the last slash gives 3, and the answer redirects to "/hop/2".
    // The port is held by reference and read for each redirect, so the caller's variable must
    // outlive the server.
    return [&port](const std::string& path) {
        const int n = std::stoi(path.substr(path.rfind('/') + 1));
        if (n == 0)
            return Reply{httpResponse(200, "OK", "171\n1.9\n")};
        return Reply{redirectTo("http://127.0.0.1:" + std::to_string(port.load()) + "/hop/" + std::to_string(n - 1))};
    };
}

std::set<std::string> pathsAsked(const TestHttpServer& server)
{
    std::set<std::string> paths;
    for (const std::string& head : server.heads()) {
        // In "GET /hop/3 HTTP/1.1" the blanks stand at 3 and 10, so the path starts at 4 and is 10
        // - 3 - 1 = 6 characters long.
        const std::size_t a = head.find(' ');
        paths.insert(head.substr(a + 1, head.find(' ', a + 1) - a - 1));
    }
    return paths;
}

struct HopsCase {
    const char* name;
    int hops;
    CheckStatus status;
    std::string versionText;
    std::set<std::string> paths;
};

void PrintTo(const HopsCase& c, std::ostream* os) { *os << c.name; }

class RedirectChain : public TempDirTest, public ::testing::WithParamInterface<HopsCase> {};

TEST_P(RedirectChain, FollowedUpToThree)
{
    const HopsCase& c = GetParam();
    std::atomic<int> port{0};
    TestHttpServer server(hops(port));
    port = server.port();
    const CheckResult r = checkForUpdate(server.url("/hop/" + std::to_string(c.hops)), tempPath_);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.versionText, c.versionText);
    // A set: a request may be sent twice when the client retries on a
    // connection the server had closed.
    EXPECT_EQ(pathsAsked(server), c.paths);
    EXPECT_EQ(leftovers(), Strings{});
}

// Both rows ask for four paths, the first request and three redirects; they differ in whether the
// last answer is the file or one more redirect.
INSTANTIATE_TEST_SUITE_P(
    Hops, RedirectChain,
    ::testing::Values(
        HopsCase{"Three", 3, CheckStatus::UpdateAvailable, "1.9", {"/hop/3", "/hop/2", "/hop/1", "/hop/0"}},
        // The fourth redirect is not taken.
        HopsCase{"Four", 4, CheckStatus::NoUpdate, "", {"/hop/4", "/hop/3", "/hop/2", "/hop/1"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
