/*
 * Runs an HTTPS server on the loopback address inside the test process, records the requests it
 * gets and answers them with prepared replies. start() sets up TLS, a wake pipe and a listening
 * socket; an acceptor thread then starts one serve() thread per connection, which handles at most
 * one request and closes. nextReply() takes a scripted reply first, then asks the responder, then
 * falls back to a 500. The test's own thread shares the script, the responder and the records with
 * these threads under one mutex. shutdown() wakes and joins the threads before it frees what they
 * use.
 */
#include "httpstestserver.h"

#include <QFile>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

// The content type stays at the default of ScriptedReply.
ScriptedReply ScriptedReply::json(const QByteArray &body, int status)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

ScriptedReply ScriptedReply::page(int status, const QByteArray &body, const QByteArray &contentType)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = contentType;
    return reply;
}

ScriptedReply ScriptedReply::closeConnection()
{
    ScriptedReply reply;
    reply.action = Action::Close;
    return reply;
}

ScriptedReply ScriptedReply::holdConnection()
{
    ScriptedReply reply;
    reply.action = Action::Hold;
    return reply;
}

ScriptedReply ScriptedReply::endlessBody()
{
    ScriptedReply reply;
    reply.action = Action::Endless;
    return reply;
}

QByteArray RecordedRequest::path() const
{
    const int mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

// The question mark stays in the result: "/a?b=1" gives "?b=1" here and "/a" from path(). A target
// without one gives an empty result.
QByteArray RecordedRequest::query() const
{
    const int mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark);
}

QList<QByteArray> RecordedRequest::headerNames() const
{
    QList<QByteArray> names;
    for (const auto &header : headers)
        names.append(header.first);
    return names;
}

// Among duplicates the first one wins. A missing header and an empty value look the same here;
// hasHeader() tells them apart.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

namespace {

// These limits bound the memory a request can take. One that exceeds them is dropped without a
// reply or a record.
constexpr int maxHeadBytes = 64 * 1024;
constexpr qint64 maxBodyBytes = 64 * 1024 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Splits the request line and the headers. On false the request may already be partly filled.
bool parseHead(const QByteArray &head, RecordedRequest &request)
{
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty())
        return false;
    // Trimming removes the '\r' left by the split, so "GET /x HTTP/1.1" yields exactly three
    // parts.
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3)
        return false;
    request.method = requestLine.at(0);
    request.target = requestLine.at(1);
    request.version = requestLine.at(2);
    for (int i = 1; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        // The head ends with a line break, so the split leaves an empty last entry.
        if (line.isEmpty())
            continue;
        const int colon = line.indexOf(':');
        // A line without a colon, or with nothing before it, makes the whole head invalid.
        if (colon <= 0)
            return false;
        request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    return true;
}

} // namespace

// The fields above the mutex are set before the acceptor thread exists and change again only after
// the threads are joined, so they are read without locking. Those below it are shared and need the
// lock.
struct HttpsTestServer::Impl {
    SSL_CTX *context = nullptr;
    int listenFd = -1;
    // The byte written to the pipe at shutdown is never read, so this end stays readable and wakes
    // every thread that polls it, however many there are.
    int wakeRead = -1;
    int wakeWrite = -1;
    quint16 port = 0;
    QString error;
    std::thread acceptor;

    mutable std::mutex lock;
    bool stopping = false;
    std::vector<std::thread> connections;
    // Sockets still being served, which shutdown() has to cut to end blocked reads and writes.
    std::set<int> openFds;
    QList<ScriptedReply> script;
    Responder responder;
    QList<RecordedRequest> requests;
    int failedHandshakes = 0;

    bool start(const TestCertificates &certificates);
    void acceptLoop();
    void serve(int fd);
    bool readRequest(SSL *ssl, RecordedRequest &request);
    ScriptedReply nextReply(const RecordedRequest &request);
    void waitForPeerToLeave(SSL *ssl, int fd);
    bool pause(std::chrono::milliseconds duration); // false when stopping
    void shutdown();
};

// On failure, whatever was opened stays in the fields, and shutdown() releases it.
bool HttpsTestServer::Impl::start(const TestCertificates &certificates)
{
    // A client that leaves while we answer must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);

    context = SSL_CTX_new(TLS_server_method());
    if (!context) {
        error = QStringLiteral("SSL_CTX_new failed");
        return false;
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate_chain_file(context, QFile::encodeName(certificates.certFile).constData()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, QFile::encodeName(certificates.keyFile).constData(), SSL_FILETYPE_PEM) !=
            1) {
        error = QStringLiteral("cannot load %1 / %2").arg(certificates.certFile, certificates.keyFile);
        return false;
    }

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = QStringLiteral("pipe: %1").arg(qt_error_string(errno));
        return false;
    }
    wakeRead = pipeFds[0];
    wakeWrite = pipeFds[1];

    listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, so servers can run side by side; getsockname() then
    // fills in the number chosen.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listenFd < 0 || bind(listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listenFd, 64) != 0 || getsockname(listenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        error = QStringLiteral("listening on 127.0.0.1: %1").arg(qt_error_string(errno));
        return false;
    }
    port = ntohs(address.sin_port);
    // The thread starts last because it uses the sockets, the pipe and the context set up above.
    acceptor = std::thread([this] { acceptLoop(); });
    return true;
}

void HttpsTestServer::Impl::acceptLoop()
{
    for (;;) {
        // Polling both descriptors lets a shutdown end the wait, which a plain blocking accept
        // would not notice.
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Checking `stopping` and registering the socket happen under one lock. Either shutdown()
        // finds the socket in openFds, or this loop sees the flag and closes it.
        const std::lock_guard<std::mutex> guard(lock);
        if (stopping) {
            close(fd);
            return;
        }
        openFds.insert(fd);
        connections.emplace_back([this, fd] { serve(fd); });
    }
}

bool HttpsTestServer::Impl::readRequest(SSL *ssl, RecordedRequest &request)
{
    QByteArray received;
    char buffer[16384];
    int headEnd = -1;
    // Data arrives in pieces of any size, so this reads until the blank line shows up. The last
    // piece may already hold part of the body.
    while ((headEnd = received.indexOf("\r\n\r\n")) < 0) {
        if (received.size() > maxHeadBytes)
            return false;
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        received.append(buffer, n);
    }
    // Two more bytes keep the line break of the last header and leave out the blank line.
    if (!parseHead(received.left(headEnd + 2), request))
        return false;
    bool numeric = true;
    // Without the header, `numeric` stays true and the length is 0, so the request has no body.
    const qint64 length = request.hasHeader("Content-Length") ? request.header("Content-Length").toLongLong(&numeric) : 0;
    if (!numeric || length < 0 || length > maxBodyBytes)
        return false;
    // With headEnd at 100 and a length of 20, the body starts at byte 104 and the request is
    // complete at 124 bytes. Anything received beyond that is ignored.
    const qint64 total = headEnd + 4 + length;
    while (received.size() < total) {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        received.append(buffer, n);
    }
    request.raw = received.left(total);
    request.body = received.mid(headEnd + 4, length);
    return true;
}

ScriptedReply HttpsTestServer::Impl::nextReply(const RecordedRequest &request)
{
    Responder answer;
    {
        // Recording and taking the reply share one lock, so the recorded order matches the order
        // in which the script is used up. The record also exists before the client can see its
        // answer.
        const std::lock_guard<std::mutex> guard(lock);
        requests.append(request);
        if (!script.isEmpty())
            return script.takeFirst();
        // The responder is copied and called outside the lock, so it may call requestCount() or
        // enqueue() without a deadlock. With several connections it can run on several threads at
        // once.
        answer = responder;
    }
    if (answer)
        return answer(request);
    return ScriptedReply::page(500, "no scripted reply\n", "text/plain");
}

bool HttpsTestServer::Impl::pause(std::chrono::milliseconds duration)
{
    pollfd wake{wakeRead, POLLIN, 0};
    // poll() returns 0 only when the time passed without a wake. A duration of 0 checks for a stop
    // without waiting.
    return poll(&wake, 1, int(duration.count())) == 0;
}

void HttpsTestServer::Impl::waitForPeerToLeave(SSL *ssl, int fd)
{
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        // An interrupted poll leaves both revents at 0, so the loop simply goes round again.
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents != 0)
            return;
        // Whatever the client still sends is read and dropped; a result of 0 or less means that it
        // closed or the connection failed.
        if (fds[0].revents != 0 && SSL_read(ssl, buffer, sizeof buffer) <= 0)
            return;
    }
}

void HttpsTestServer::Impl::serve(int fd)
{
    // Guards the test against a client that stalls without closing.
    timeval limit{120, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);

    SSL *ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    RecordedRequest request;
    if (SSL_accept(ssl) != 1) {
        // The OpenSSL error queue belongs to the thread, and a leftover entry could confuse a
        // later call.
        ERR_clear_error();
        const std::lock_guard<std::mutex> guard(lock);
        ++failedHandshakes;
    } else if (readRequest(ssl, request)) {
        const ScriptedReply reply = nextReply(request);
        switch (reply.action) {
        // Nothing is sent, but the TLS shutdown below still runs, so the client sees an orderly
        // close without a response.
        case ScriptedReply::Action::Close:
            break;
        case ScriptedReply::Action::Hold:
            waitForPeerToLeave(ssl, fd);
            break;
        case ScriptedReply::Action::Endless: {
            // No length: the body runs until the connection ends.
            QByteArray chunk = "HTTP/1.1 200 OK\r\nContent-Type: " + reply.contentType + "\r\nConnection: close\r\n\r\n{\"result\":\"";
            const QByteArray filler(64 * 1024, 'x');
            // The pause of 0 checks before each write whether the server is stopping. Otherwise
            // the loop ends when the client leaves.
            while (pause(std::chrono::milliseconds(0)) && SSL_write(ssl, chunk.constData(), int(chunk.size())) > 0)
                chunk = filler;
            break;
        }
        case ScriptedReply::Action::Answer: {
            // A stop during the delay ends the wait early, and no reply is sent.
            if (reply.delay.count() > 0 && !pause(reply.delay))
                break;
            const QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) +
                                  "\r\nContent-Type: " + reply.contentType +
                                  "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + reply.body;
            // Each pass sends from where the last one ended, and an error gives up on the rest.
            for (qsizetype sent = 0; sent < response.size();) {
                const int n = SSL_write(ssl, response.constData() + sent, int(response.size() - sent));
                if (n <= 0)
                    break;
                sent += n;
            }
            break;
        }
        }
        // Tells the client that the stream ended on purpose; without it, the end could be taken
        // for a truncated connection.
        SSL_shutdown(ssl);
    }
    ERR_clear_error();
    {
        // The descriptor leaves the set before it is closed. Otherwise shutdown() could cut an
        // unrelated socket that had been given the same number.
        const std::lock_guard<std::mutex> guard(lock);
        openFds.erase(fd);
    }
    SSL_free(ssl);
    close(fd);
}

void HttpsTestServer::Impl::shutdown()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        // Makes a second call harmless, as when the destructor follows an explicit stop().
        if (stopping)
            return;
        stopping = true;
        for (const int fd : openFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    // The pipe does not exist if start() failed before creating it.
    if (wakeWrite >= 0) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t written = write(wakeWrite, &wake, 1);
    }
    // The acceptor goes first, since after that no new connection threads can appear.
    if (acceptor.joinable())
        acceptor.join();
    // The threads are moved out so that they are joined without the lock. Each serve() takes it
    // before ending, so joining while holding it would deadlock.
    std::vector<std::thread> ending;
    {
        const std::lock_guard<std::mutex> guard(lock);
        ending.swap(connections);
    }
    for (std::thread &connection : ending)
        connection.join();
    for (int *fd : {&listenFd, &wakeRead, &wakeWrite}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    // Freed only now, because the connection threads create their SSL objects from it.
    if (context)
        SSL_CTX_free(context);
    context = nullptr;
}

HttpsTestServer::HttpsTestServer(const TestCertificates &certificates)
    : d(std::make_unique<Impl>())
{
    // A failed start does not throw; isListening() and errorString() report it.
    if (!d->start(certificates))
        d->port = 0;
}

HttpsTestServer::~HttpsTestServer()
{
    stop();
}

// The recorded requests and counters stay readable afterwards.
void HttpsTestServer::stop()
{
    d->shutdown();
}

bool HttpsTestServer::isListening() const
{
    return d->port != 0 && d->error.isEmpty();
}

QString HttpsTestServer::errorString() const
{
    return d->error;
}

quint16 HttpsTestServer::port() const
{
    return d->port;
}

QString HttpsTestServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(d->port);
}

// Goes behind the replies still waiting, whereas setScript() replaces them.
void HttpsTestServer::enqueue(const ScriptedReply &reply)
{
    const std::lock_guard<std::mutex> guard(d->lock);
    d->script.append(reply);
}

void HttpsTestServer::setScript(const QList<ScriptedReply> &replies)
{
    const std::lock_guard<std::mutex> guard(d->lock);
    d->script = replies;
}

// Asked only for requests that arrive when the script is empty.
void HttpsTestServer::setResponder(Responder responder)
{
    const std::lock_guard<std::mutex> guard(d->lock);
    d->responder = std::move(responder);
}

// Returns a copy taken under the lock, so later requests do not change it.
QList<RecordedRequest> HttpsTestServer::requests() const
{
    const std::lock_guard<std::mutex> guard(d->lock);
    return d->requests;
}

int HttpsTestServer::requestCount() const
{
    const std::lock_guard<std::mutex> guard(d->lock);
    return int(d->requests.size());
}

int HttpsTestServer::failedHandshakes() const
{
    const std::lock_guard<std::mutex> guard(d->lock);
    return d->failedHandshakes;
}

} // namespace testsupport
