/*
 * Sends one HTTPS POST through libcurl and returns the reply or the reason there is none. Setup is
 * separate and throws instead: prepareHttps() has to succeed before threads start transfers, and
 * combinedTrustBundle(), which calls it, builds the PEM data for HttpsPostOptions::trust_bundle.
 * Each httpsPost() call has its own handle, header list and reply sink. While curl_easy_perform()
 * blocks, libcurl calls back into appendReply() with body data and into abandonWhenStopped() to
 * learn of a cancel. Afterwards the sink's size flag is read first, then the result code, then the
 * stop token, to choose the error.
 */
#include "httpspost.h"

#include "recognitionerror.h"

#include <QFile>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <signal.h>

namespace {

// A reply larger than this is not a recognition result; stop reading it.
constexpr qsizetype maxReplyBytes = 16 * 1024 * 1024;

const char *systemBundleFallback = "/etc/ssl/certs/ca-certificates.crt";

struct EasyDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

struct ReplySink {
    QByteArray body;
    bool tooLarge = false;
};

size_t appendReply(char *data, size_t size, size_t count, void *target)
{
    auto *sink = static_cast<ReplySink *>(target);
    const size_t bytes = size * count;
    // The body may fill the limit exactly, 16777216 bytes; the block that would pass it is dropped
    // whole, and the flag tells httpsPost() why the transfer broke off.
    if (sink->body.size() + qsizetype(bytes) > maxReplyBytes) {
        sink->tooLarge = true;
        return 0; // makes libcurl end the transfer with an error
    }
    sink->body.append(data, qsizetype(bytes));
    return bytes;
}

// libcurl asks this often during a transfer; non-zero ends it.
int abandonWhenStopped(void *stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::stop_token *>(stop)->stop_requested() ? 1 : 0;
}

// The given headers, and bare names that remove what libcurl would add of
// its own accord: a form content type and "Expect: 100-continue".
Slist headerList(const QList<QPair<QString, QString>> &headers)
{
    QList<QByteArray> lines;
    for (const auto &[name, value] : headers)
        lines.append(name.toUtf8() + ": " + value.toUtf8());
    lines << "Content-Type:" << "Expect:";

    Slist list;
    for (const QByteArray &line : lines) {
        curl_slist *grown = curl_slist_append(list.get(), line.constData());
        if (!grown)
            return nullptr;
        (void)list.release(); // the same list, now one longer
        // After the first append the head stays the same node, so a reset without the release
        // above would free the list that was just extended.
        list.reset(grown);
    }
    return list;
}

// Where libcurl looks for the system's certificates by default.
QString systemBundlePath()
{
    Easy handle(curl_easy_init());
    char *path = nullptr;
    if (handle && curl_easy_getinfo(handle.get(), CURLINFO_CAINFO, &path) == CURLE_OK && path && *path)
        return QString::fromLocal8Bit(path);
    return QString::fromLatin1(systemBundleFallback);
}

TransferFailure failureKind(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return TransferFailure::Unreachable;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return TransferFailure::Untrusted;
    case CURLE_OPERATION_TIMEDOUT:
        return TransferFailure::TimedOut;
    default:
        return TransferFailure::Other;
    }
}

} // namespace

void prepareHttps()
{
    static std::once_flag once;
    static CURLcode initResult = CURLE_OK;
    // Threads that arrive during the first call wait here until it ends. The result is static, so
    // each later call reports the same failure without another attempt.
    std::call_once(once, [] {
        initResult = curl_global_init(CURL_GLOBAL_DEFAULT);
        // The workers run with CURLOPT_NOSIGNAL, so libcurl does not guard
        // against SIGPIPE itself; a server closing early must not end the program.
        struct sigaction current {};
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            signal(SIGPIPE, SIG_IGN);
    });
    if (initResult != CURLE_OK)
        throw RecognitionError(QStringLiteral("the HTTPS library could not be initialised: %1")
                                   .arg(QString::fromUtf8(curl_easy_strerror(initResult))));
}

QByteArray combinedTrustBundle(const QString &extraCaFile)
{
    prepareHttps();
    QFile extra(extraCaFile);
    if (!extra.open(QIODevice::ReadOnly))
        throw RecognitionError(
            QStringLiteral("asr_ca_file \"%1\" cannot be read: %2").arg(extraCaFile, extra.errorString()));
    const QByteArray extraPem = extra.readAll();
    if (!extraPem.contains("-----BEGIN CERTIFICATE-----"))
        throw RecognitionError(QStringLiteral("asr_ca_file \"%1\" holds no PEM certificate").arg(extraCaFile));

    // libcurl takes a single bundle, which would replace the system's store;
    // joining both keeps the public CAs trusted next to the extra one.
    QByteArray bundle;
    QFile system(systemBundlePath());
    if (system.open(QIODevice::ReadOnly))
        bundle = system.readAll();
    // Without the line break the last END line and the first BEGIN line would run together, and a
    // PEM reader could not tell the two certificates apart.
    if (!bundle.isEmpty() && !bundle.endsWith('\n'))
        bundle.append('\n');
    bundle.append(extraPem);
    return bundle;
}

HttpsPostResult httpsPost(const QString &url, const QList<QPair<QString, QString>> &headers, const QByteArray &body,
                          const HttpsPostOptions &options)
{
    HttpsPostResult result;
    Easy easy(curl_easy_init());
    if (!easy) {
        result.error = QStringLiteral("the HTTPS library could not start a transfer");
        return result;
    }
    CURL *h = easy.get();

    Slist list = headerList(headers);
    if (!list) {
        result.error = QStringLiteral("out of memory while building the request headers");
        return result;
    }

    const QByteArray urlBytes = url.toUtf8();
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    // A 3xx reply is returned like any other, with its status, so headers and body go to no second
    // address.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // The explicit size lets the body hold zero bytes, where libcurl would otherwise stop
    // counting. It does not copy the data, so `body` and `list` must live until the transfer ends.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());
    // One attempt is one request on its own connection: nothing is re-sent
    // on a stale connection under the same request id.
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(options.connect_timeout.count()));
    // This limit includes the connect time: with the defaults, a connection made after 15 s leaves
    // 105 s for the rest.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(options.transfer_timeout.count()));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.trust_bundle.isEmpty()) {
        curl_blob blob{const_cast<char *>(options.trust_bundle.constData()), size_t(options.trust_bundle.size()),
                       CURL_BLOB_COPY};
        curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
    }
    // A default-constructed token can never be stopped and needs no callback. NOPROGRESS has to be
    // switched off, or libcurl does not call the function.
    if (options.stop.stop_possible()) {
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, abandonWhenStopped);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &options.stop);
    }
    ReplySink sink;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendReply);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

    const CURLcode code = curl_easy_perform(h);
    // Checked before the code, since libcurl reports the refused block only as a general write
    // error.
    if (sink.tooLarge) {
        result.error = QStringLiteral("the reply is larger than %1 bytes; it was not read further").arg(maxReplyBytes);
        result.failure = TransferFailure::Other;
        return result;
    }
    if (code != CURLE_OK) {
        // A requested stop wins over the code, so a timeout at the same moment also reads as
        // cancelled.
        result.failure = options.stop.stop_requested() ? TransferFailure::Other : failureKind(code);
        result.error = options.stop.stop_requested() ? QStringLiteral("cancelled")
                                                     : QString::fromUtf8(*errorText ? errorText : curl_easy_strerror(code));
        return result;
    }
    result.body = std::move(sink.body);
    // HTTP errors such as 404 or 500 arrive here too: a complete reply counts as transferred
    // whatever its status, and the caller has to look at it.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
    result.transferred = true;
    return result;
}
