// The one GET of the update check, over a connection of our own: Qt's HTTP
// client keeps chunks and header lines in memory however long a server makes
// them, so here every byte a server sends counts against a bound, and one
// deadline covers connecting and the whole exchange, redirects included.
// Built as the module lexor-http, so that Qt Network is loaded only for it.
#include "http/httpabi.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <string_view>

namespace lexor::http {

namespace {

// What Qt's socket may hold for us between two reads.
constexpr qint64 kSocketBufferBytes = 16 * 1024;
// A chunk-size line with its extensions.
constexpr std::size_t kMaxChunkLineBytes = 1024;

bool plainHttp(const QUrl& url)
{
    return url.isValid() && url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
           && !url.host().isEmpty();
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Reads one response as it arrives. The head (status line, header lines,
// interim answers and trailers) shares one bound, the body has its own; a
// body over its bound is cut there and the answer counts as complete.
class ResponseReader {
public:
    enum class State { More, Done, Failed };

    ResponseReader(std::size_t maxHead, std::size_t maxBody) : maxHead_(maxHead), maxBody_(maxBody) {}

    State feed(const char* data, std::size_t size)
    {
        std::string_view in(data, size);
        while (!in.empty() && state_ == State::More) {
            switch (phase_) {
            case Phase::Body:
                takeBody(in, in.size());
                break;
            case Phase::ChunkData: {
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunkLeft_, in.size()));
                takeBody(in, n);
                chunkLeft_ -= n;
                if (state_ == State::More && chunkLeft_ == 0)
                    phase_ = Phase::ChunkEnd;
                break;
            }
            default:
                if (takeLine(in))
                    onLine();
                break;
            }
        }
        return state_;
    }

    // The server closed the connection.
    State closed()
    {
        if (state_ == State::More)
            state_ = phase_ == Phase::Body && bodyLeft_ == kUntilClose ? State::Done : State::Failed;
        return state_;
    }

    int status() const { return status_; }
    const std::string& location() const { return location_; }
    std::string& body() { return body_; }

private:
    enum class Phase { StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers };
    static constexpr std::uint64_t kUntilClose = std::numeric_limits<std::uint64_t>::max();

    // Moves bytes into line_ up to a line feed; true once the line is whole.
    bool takeLine(std::string_view& in)
    {
        const std::size_t lf = in.find('\n');
        const std::size_t n = lf == std::string_view::npos ? in.size() : lf + 1;
        const bool head = phase_ != Phase::ChunkSize && phase_ != Phase::ChunkEnd;
        // Chunk framing is bounded line by line: a body of many small chunks
        // is still bounded by its own size.
        const std::size_t room = head ? maxHead_ - headBytes_ : kMaxChunkLineBytes - line_.size();
        if (n > room) {
            state_ = State::Failed;
            return false;
        }
        if (head)
            headBytes_ += n;
        line_.append(in.substr(0, n));
        in.remove_prefix(n);
        if (lf == std::string_view::npos)
            return false;
        line_.pop_back();
        if (!line_.empty() && line_.back() == '\r')
            line_.pop_back();
        return true;
    }

    void onLine()
    {
        const std::string line = std::move(line_);
        line_.clear();
        switch (phase_) {
        case Phase::StatusLine:
            onStatusLine(line);
            break;
        case Phase::Headers:
            if (line.empty())
                onHeadEnd();
            else
                onHeader(line);
            break;
        case Phase::ChunkSize:
            onChunkSize(line);
            break;
        case Phase::ChunkEnd:
            if (line.empty())
                phase_ = Phase::ChunkSize;
            else
                state_ = State::Failed;
            break;
        case Phase::Trailers:
            if (line.empty())
                state_ = State::Done;
            break;
        default:
            break;
        }
    }

    // "HTTP/1.1 200 OK"; the reason may be missing.
    void onStatusLine(std::string_view line)
    {
        const bool ok = line.size() >= 12 && line.substr(0, 7) == "HTTP/1." && line[8] == ' '
                        && std::all_of(line.begin() + 9, line.begin() + 12, isDigit)
                        && (line.size() == 12 || line[12] == ' ');
        if (!ok) {
            state_ = State::Failed;
            return;
        }
        status_ = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
        chunked_ = false;
        sawCoding_ = false;
        bodyLeft_ = kUntilClose;
        haveLength_ = false;
        location_.clear();
        phase_ = Phase::Headers;
    }

    void onHeader(std::string_view line)
    {
        if (line.front() == ' ' || line.front() == '\t')
            return;  // a folded line continues a header we do not read
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return;
        const std::string_view name = trimmed(line.substr(0, colon));
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (equalsNoCase(name, "Content-Length")) {
            std::uint64_t n = 0;
            if (value.empty() || !std::all_of(value.begin(), value.end(), isDigit)) {
                state_ = State::Failed;
                return;
            }
            for (const char c : value)
                n = n > (kUntilClose - 9) / 10 ? kUntilClose - 1 : n * 10 + static_cast<unsigned>(c - '0');
            // Two different lengths leave the end of the answer open to doubt.
            if (haveLength_ && n != bodyLeft_) {
                state_ = State::Failed;
                return;
            }
            haveLength_ = true;
            bodyLeft_ = n;
        } else if (equalsNoCase(name, "Transfer-Encoding")) {
            // Chunked when it is the last coding; any other coding runs to the close.
            const std::size_t comma = value.rfind(',');
            const std::string_view last = trimmed(comma == std::string_view::npos ? value : value.substr(comma + 1));
            chunked_ = equalsNoCase(last, "chunked");
            sawCoding_ = true;
        } else if (equalsNoCase(name, "Location")) {
            location_ = std::string(value);
        }
    }

    void onHeadEnd()
    {
        if (status_ >= 100 && status_ <= 199 && status_ != 101) {
            // An interim answer; the real one follows, under the same bound.
            phase_ = Phase::StatusLine;
            return;
        }
        // Only a success carries a body worth reading.
        if (status_ < 200 || status_ > 299 || status_ == 204) {
            state_ = status_ == 101 ? State::Failed : State::Done;
            return;
        }
        if (chunked_) {
            bodyLeft_ = kUntilClose;  // a length beside chunks means nothing
            phase_ = Phase::ChunkSize;
        } else {
            if (sawCoding_)
                bodyLeft_ = kUntilClose;
            phase_ = Phase::Body;
            if (bodyLeft_ == 0)
                state_ = State::Done;
        }
    }

    void onChunkSize(std::string_view line)
    {
        const std::string_view digits = trimmed(line.substr(0, line.find(';')));
        if (digits.empty()) {
            state_ = State::Failed;
            return;
        }
        std::uint64_t n = 0;
        for (const char c : digits) {
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else {
                state_ = State::Failed;
                return;
            }
            // Any size beyond the body's bound is cut alike; no need to be exact.
            n = n > (kUntilClose >> 4) ? kUntilClose : (n << 4) | static_cast<unsigned>(d);
        }
        chunkLeft_ = n;
        phase_ = n == 0 ? Phase::Trailers : Phase::ChunkData;
    }

    void takeBody(std::string_view& in, std::size_t n)
    {
        if (bodyLeft_ != kUntilClose)
            n = static_cast<std::size_t>(std::min<std::uint64_t>(n, bodyLeft_));
        const std::size_t room = maxBody_ - body_.size();
        if (n > room) {
            // Keep what fits, then stop: a version file is tiny.
            body_.append(in.substr(0, room));
            state_ = State::Done;
            return;
        }
        body_.append(in.substr(0, n));
        in.remove_prefix(n);
        if (bodyLeft_ != kUntilClose) {
            bodyLeft_ -= n;
            if (bodyLeft_ == 0 && phase_ == Phase::Body)
                state_ = State::Done;
        }
    }

    const std::size_t maxHead_;
    const std::size_t maxBody_;
    State state_ = State::More;
    Phase phase_ = Phase::StatusLine;
    std::size_t headBytes_ = 0;
    std::string line_;
    int status_ = 0;
    bool chunked_ = false;
    bool sawCoding_ = false;
    bool haveLength_ = false;
    std::uint64_t bodyLeft_ = kUntilClose;
    std::uint64_t chunkLeft_ = 0;
    std::string location_;
    std::string body_;
};

struct Answer {
    bool complete = false;
    int status = 0;
    std::string location;
    std::string body;
};

// The desktop's proxy settings (http_proxy and the like) apply, as they do
// for other programs. Kinds other than HTTP and SOCKS5 are passed over.
QNetworkProxy proxyFor(const QUrl& address)
{
    const QList<QNetworkProxy> found = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(address));
    for (const QNetworkProxy& p : found) {
        if (p.type() == QNetworkProxy::NoProxy || p.type() == QNetworkProxy::HttpProxy
            || p.type() == QNetworkProxy::Socks5Proxy)
            return p;
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

// One request and its answer on a fresh connection, within `deadline`.
Answer exchange(const QUrl& address, const Options& options, const QDeadlineTimer& deadline)
{
    Answer answer;
    const QNetworkProxy proxy = proxyFor(address);
    const bool viaHttpProxy = proxy.type() == QNetworkProxy::HttpProxy;

    // An HTTP proxy gets the whole address; a server only its path.
    const QByteArray target = viaHttpProxy ? address.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment)
                                           : address.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority
                                                               | QUrl::RemoveFragment);
    // QUrl encodes what may not stand in a request line; never trust that alone.
    const auto unsafe = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; };
    if (std::any_of(target.begin(), target.end(), unsafe))
        return answer;
    QByteArray host = address.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int port = address.port(80);
    if (port != 80)
        host += ':' + QByteArray::number(port);
    std::string agent = options.userAgent;
    std::replace_if(
        agent.begin(), agent.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');

    QByteArray request = "GET " + (target.isEmpty() ? QByteArray("/") : target) + " HTTP/1.1\r\n" + "Host: " + host
                         + "\r\n" + "User-Agent: " + QByteArray::fromStdString(agent) + "\r\n" + "Accept: */*\r\n";
    if (viaHttpProxy && !proxy.user().isEmpty())
        request += "Proxy-Authorization: Basic "
                   + (proxy.user() + QLatin1Char(':') + proxy.password()).toUtf8().toBase64() + "\r\n";
    request += "Connection: close\r\n\r\n";

    QTcpSocket socket;
    socket.setReadBufferSize(kSocketBufferBytes);
    socket.setProxy(proxy.type() == QNetworkProxy::Socks5Proxy ? proxy : QNetworkProxy(QNetworkProxy::NoProxy));

    ResponseReader reader(options.maxHeadBytes, options.maxBodyBytes);
    ResponseReader::State state = ResponseReader::State::More;
    QEventLoop loop;
    const auto settle = [&](ResponseReader::State s) {
        if (state != ResponseReader::State::More)
            return;
        state = s;
        if (state != ResponseReader::State::More)
            loop.quit();
    };
    const auto drain = [&] {
        char buffer[8192];
        while (state == ResponseReader::State::More && socket.bytesAvailable() > 0) {
            const qint64 n = socket.read(buffer, sizeof buffer);
            if (n <= 0)
                break;
            settle(reader.feed(buffer, static_cast<std::size_t>(n)));
        }
    };

    QTimer connectTimer, totalTimer;
    connectTimer.setSingleShot(true);
    totalTimer.setSingleShot(true);
    QObject::connect(&connectTimer, &QTimer::timeout, &loop, [&] { settle(ResponseReader::State::Failed); });
    QObject::connect(&totalTimer, &QTimer::timeout, &loop, [&] { settle(ResponseReader::State::Failed); });
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] {
        connectTimer.stop();
        socket.write(request);
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, drain);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError error) {
        drain();
        settle(error == QAbstractSocket::RemoteHostClosedError ? reader.closed() : ResponseReader::State::Failed);
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, [&] {
        drain();
        settle(reader.closed());
    });

    const qint64 left = deadline.remainingTime();
    if (left <= 0)
        return answer;
    connectTimer.start(static_cast<int>(std::min<qint64>(left, options.connectTimeoutSeconds * 1000)));
    totalTimer.start(static_cast<int>(left));
    if (viaHttpProxy)
        socket.connectToHost(proxy.hostName(), proxy.port());
    else
        socket.connectToHost(address.host(), static_cast<quint16>(port));

    // The rest of the program stays usable meanwhile (the tray menu, "Выход").
    // When the program begins to end, the loop is told to stop from outside
    // and the answer stays incomplete.
    if (state == ResponseReader::State::More)
        loop.exec();
    socket.abort();

    answer.complete = state == ResponseReader::State::Done;
    answer.status = reader.status();
    answer.location = reader.location();
    if (answer.complete)
        answer.body = std::move(reader.body());
    return answer;
}

bool get(const std::string& url, std::string& body, const Options& options)
{
    body.clear();
    QUrl address(QString::fromStdString(url));
    if (!plainHttp(address))
        return false;
    const QDeadlineTimer deadline(options.totalTimeoutSeconds * 1000);
    for (long redirects = 0;; ++redirects) {
        Answer answer = exchange(address, options, deadline);
        if (!answer.complete)
            return false;
        if (isRedirect(answer.status) && !answer.location.empty()) {
            // Plain http again, or not at all: never file:, ftp: and the like.
            const QUrl next = address.resolved(QUrl(QString::fromUtf8(answer.location)));
            if (redirects >= options.maxRedirects || !plainHttp(next))
                return false;
            address = next;
            continue;
        }
        // Only a successful answer is a version file: an error page is no answer.
        if (answer.status < 200 || answer.status > 299)
            return false;
        body = std::move(answer.body);
        return true;
    }
}

}  // namespace

}  // namespace lexor::http

extern "C" Q_DECL_EXPORT bool lexorHttpGet(const std::string* url, std::string* body,
                                           const lexor::http::Options* options)
{
    try {
        return lexor::http::get(*url, *body, *options);
    } catch (...) {
        // Nothing may cross into the program: no answer, as without a network.
        body->clear();
        return false;
    }
}
