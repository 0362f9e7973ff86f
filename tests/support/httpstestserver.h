#pragma once

#include "testcertificates.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace testsupport {

// How the server answers one request.
struct ScriptedReply {
    enum class Action {
        Answer, // send status and body after `delay`
        Close,  // read the request, then close the connection without a word
        Hold,   // read the request and never answer; wait for the client to leave
        Endless, // answer 200 with a body that never ends, until the client leaves
    };

    Action action = Action::Answer;
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    std::chrono::milliseconds delay{0};

    static ScriptedReply json(const QByteArray &body, int status = 200);
    static ScriptedReply page(int status, const QByteArray &body, const QByteArray &contentType = "text/html");
    static ScriptedReply closeConnection();
    static ScriptedReply holdConnection();
    static ScriptedReply endlessBody();
};

// One request exactly as it came over the wire.
struct RecordedRequest {
    QByteArray raw; // head and body, byte for byte
    QByteArray method;
    QByteArray target; // path and query as sent
    QByteArray version;
    QList<QPair<QByteArray, QByteArray>> headers; // in order, names with their case
    QByteArray body;

    QByteArray path() const;  // the target up to '?'
    QByteArray query() const; // from '?' on, '?' included; empty without one
    QList<QByteArray> headerNames() const;
    // The value of the first header with this name, compared without case.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

// A small HTTPS/1.1 server on 127.0.0.1 (a free port) for tests. It records
// every request and answers each from a script: queued replies first, then the
// responder, else 500. Each connection carries one request and is served on
// a thread of its own, so several clients can be in flight at once.
class HttpsTestServer {
public:
    using Responder = std::function<ScriptedReply(const RecordedRequest &)>;

    explicit HttpsTestServer(const TestCertificates &certificates);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer &) = delete;
    HttpsTestServer &operator=(const HttpsTestServer &) = delete;

    bool isListening() const;
    QString errorString() const;
    quint16 port() const;
    QString hostAndPort() const; // "127.0.0.1:<port>"

    void enqueue(const ScriptedReply &reply);
    void setScript(const QList<ScriptedReply> &replies); // replaces what is queued
    void setResponder(Responder responder);

    QList<RecordedRequest> requests() const;
    int requestCount() const;
    int failedHandshakes() const;

    // Ends every connection and the listener; the destructor calls it.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace testsupport
