/*
 * Sends a short generated tone to the speech service once per entered key pair and words the
 * outcome for the user. ConnectionCheck::start runs checkconnection on its own thread, which
 * stores the verdict in the shared state under the mutex and then emits arrived(). The queued
 * connection brings collect() to the GUI thread, which takes the verdict out, clears m_running and
 * emits finished(). The members of ConnectionCheck itself stay with the GUI thread; the thread
 * reaches only the shared state and its own copies.
 */
#include "connectioncheck.h"

#include "asrclient.h"
#include "vadsegmenter.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QVariant>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <system_error>

using namespace std::chrono_literals;

namespace {

constexpr int checkRate = 16000;

// The service's own words in a reply that holds no text, where it gives any.
QString servicemessage(const QJsonObject &reply)
{
    // The names are tried in this order, and a blank or non-string value falls through to the
    // next: a blank "msg" beside "error": "bad sign" gives "bad sign".
    for (const char *name : {"msg", "message", "error_msg", "error", "desc"}) {
        const QJsonValue value = reply.value(QLatin1String(name));
        if (value.isString() && !value.toString().trimmed().isEmpty())
            return value.toString().trimmed();
    }
    return {};
}

QString servicecode(const QJsonObject &reply)
{
    const QJsonValue code = reply.value(QStringLiteral("code"));
    if (code.isString())
        return code.toString();
    // JSON numbers arrive as doubles; 15 digits print a code such as 4010001 in full, where the
    // default of 6 would give 4.01e+06.
    if (code.isDouble())
        return QString::number(code.toDouble(), 'g', 15);
    return {};
}

// A refusal of the keys rather than of the request: the status says so, or
// the service's words name the key, the signature or the authorisation.
bool refusesthekeys(long status, const QString &message)
{
    if (status == 401 || status == 403)
        return true;
    static const QStringList words = {QStringLiteral("appkey"), QStringLiteral("app key"), QStringLiteral("secret"),
                                      QStringLiteral("sign"),   QStringLiteral("auth"),    QStringLiteral("签名"),
                                      QStringLiteral("鉴权"),   QStringLiteral("认证"),    QStringLiteral("授权"),
                                      QStringLiteral("密钥")};
    // Substrings match in either case, so "sign" also finds "Signature mismatch" and "auth" finds
    // "Unauthorized".
    return std::any_of(words.cbegin(), words.cend(),
                       [&message](const QString &word) { return message.contains(word, Qt::CaseInsensitive); });
}

QString transferdetail(const AttemptOutcome &outcome)
{
    QString detail = outcome.failure;
    const QString prefix = QStringLiteral("transfer failed: ");
    if (detail.startsWith(prefix))
        detail.remove(0, prefix.size());
    return detail;
}

// The first test that fits decides: recognised text, no usable reply, a result without words,
// refused keys, then the service's own message.
ConnectionVerdict verdictof(const AttemptOutcome &outcome, const QString &host, std::chrono::milliseconds limit)
{
    if (outcome.has_text)
        return {true, QStringLiteral("连接正常")};
    if (!outcome.reply) {
        const QString detail = transferdetail(outcome);
        switch (outcome.transfer) {
        case TransferFailure::Unreachable:
            return {false, QStringLiteral("连不上 %1：找不到这台主机，或它没有接受连接。请检查 asr_host 和网络（%2）").arg(host, detail)};
        case TransferFailure::Untrusted:
            return {false, QStringLiteral("%1 的证书不受信任：连接没有建立。服务若使用自己的证书，请在 asr_ca_file "
                                          "中选择签发它的 CA 证书（%2）")
                               .arg(host, detail)};
        case TransferFailure::TimedOut:
            // The limit is the budget of the whole check, not what this pair had left; 10000 ms
            // reads as 10 seconds.
            return {false, QStringLiteral("%1 在 %2 秒内没有回答").arg(host).arg(limit.count() / 1000.0, 0, 'g', 3)};
        case TransferFailure::Other:
            return {false, QStringLiteral("与 %1 的连接失败：%2").arg(host, detail)};
        // The transfer itself did not fail, so the HTTP status is what remains to report.
        case TransferFailure::None:
            break;
        }
        return {false, QStringLiteral("%1 的回答不是识别服务的回答（HTTP 状态 %2）：请检查 asr_host").arg(host).arg(outcome.status)};
    }
    const QJsonObject reply = outcome.reply->toObject();
    const QString message = servicemessage(reply);
    const QString code = servicecode(reply);
    const QString said = message.isEmpty() ? QString() : QStringLiteral("服务回答“%1”").arg(message);
    const QString coded = code.isEmpty() ? QString() : QStringLiteral("（代码 %1）").arg(code);
    // A result of the service's own form, for a sound that simply held no words.
    if (outcome.status >= 200 && outcome.status < 300 && reply.value(QStringLiteral("result")).isObject())
        return {true, QStringLiteral("连接正常")};
    if (refusesthekeys(outcome.status, message)) {
        if (said.isEmpty())
            return {false, QStringLiteral("密钥被拒绝（HTTP 状态 %1）：请检查 App key 和 Secret key").arg(outcome.status)};
        return {false, QStringLiteral("密钥被拒绝：%1%2").arg(said, coded)};
    }
    if (!said.isEmpty())
        return {false, said + coded};
    return {false, QStringLiteral("服务的回答中没有识别结果（HTTP 状态 %1）%2").arg(outcome.status).arg(coded)};
}

} // namespace

QByteArray checksound()
{
    // A 440 Hz tone, quiet and faded in and out, so that nothing clicks.
    const int count = checkRate / 2;
    // Half a second at 16 kHz is 8000 samples of two bytes, so 16000 bytes.
    QByteArray pcm(count * 2, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / checkRate;
        // The gain climbs from 0 to 1 in the first 0.05 s and falls back in the last: at t = 0.025
        // it is 0.5, at t = 0.25 it is 1. The peak of 2000 stays far inside the range of qint16.
        const double fade = std::min({1.0, t / 0.05, (0.5 - t) / 0.05});
        const auto sample = qint16(std::lround(2000.0 * fade * std::sin(2 * std::numbers::pi * 440.0 * t)));
        qToLittleEndian(sample, pcm.data() + 2 * i);
    }
    // The folder and the file in it are deleted when this local goes out of scope, which is after
    // the return value has been read.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("no temporary folder for the test sound");
    const QString path = folder.filePath(QStringLiteral("check.wav"));
    VadSegmenter::write_wave(path, pcm, checkRate);
    return get_file_content(path);
}

ConnectionVerdict checkconnection(const RecognitionSetup &setup, std::stop_token stop, std::chrono::milliseconds limit,
                                  const QByteArray &sound)
{
    // One deadline covers all pairs, so time spent on a slow first pair is taken from the later
    // ones.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Standard exceptions, from bad settings to a missing temporary folder, become a failed
    // verdict; one escaping into the thread's body would end the program.
    try {
        const AsrSettings entered =
            parseAsrSettings(setup.asr_host, QVariant(setup.asr_credentials), setup.asr_ca_file);
        if (!entered.configured())
            return {false, QStringLiteral("还没有填写密钥：asr_credentials 中至少要有一对 App key 和 Secret key")};
        const QByteArray body = sound.isEmpty() ? checksound() : sound;
        // Each pair once: a generation draws any of them.
        const int pairs = int(entered.asr_credentials.size());
        for (int i = 0; i < pairs; ++i) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            AsrSettings one = entered;
            // With a single pair in its settings the client has no other to sign with, so a bad
            // second pair cannot hide behind a good first.
            one.asr_credentials = {entered.asr_credentials.at(i)};
            // The time may already be used up, which makes left zero or negative; the floor of 1
            // ms keeps the timeout positive.
            one.transfer_timeout = std::max(left, 1ms);
            // Connecting gets at most 5 s and never more than the transfer: with 3000 ms left,
            // both are 3000.
            one.connect_timeout = std::min(one.transfer_timeout, std::chrono::milliseconds(5000));
            AsrClient client(one, stop);
            ConnectionVerdict verdict = verdictof(client.transcribeone(body), one.asr_host, limit);
            // A requested stop overrides whatever the transfer brought, even a success.
            if (stop.stop_requested())
                return {false, QStringLiteral("已取消")};
            // The first bad pair ends the check; its number, counted from 1, is shown only when
            // several were entered.
            if (!verdict.ok) {
                if (pairs > 1)
                    verdict.message = QStringLiteral("第 %1 对密钥：").arg(i + 1) + verdict.message;
                return verdict;
            }
        }
        return {true, QStringLiteral("连接正常")};
    } catch (const std::exception &error) {
        return {false, QStringLiteral("设置有误：%1").arg(QString::fromUtf8(error.what()))};
    }
}

ConnectionCheck::ConnectionCheck(std::chrono::milliseconds limit, QObject *parent)
    : QObject(parent)
    , m_limit(limit)
    , m_state(std::make_shared<ConnectionCheckState>())
{
    // The signal is emitted on the check's thread; queuing makes collect() run in this object's
    // thread, so m_running and m_verdict need no lock.
    connect(m_state.get(), &ConnectionCheckState::arrived, this, &ConnectionCheck::collect, Qt::QueuedConnection);
}

ConnectionCheck::~ConnectionCheck()
{
    // The stop must be requested before the join, or closing could wait out the whole limit. An
    // arrived() queued meanwhile is dropped with this object.
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

bool ConnectionCheck::start(const RecognitionSetup &setup)
{
    if (m_running)
        return false;
    if (m_thread.joinable())
        m_thread.join(); // the last check, already ended
    {
        const std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->verdict.reset();
    }
    try {
        // The thread holds the state by shared_ptr and copies of the rest, never this.
        m_thread = std::jthread([state = m_state, setup, limit = m_limit](std::stop_token stop) {
            ConnectionVerdict verdict = checkconnection(setup, stop, limit);
            {
                const std::lock_guard<std::mutex> guard(state->lock);
                state->verdict = std::move(verdict);
            }
            // Emitted once the verdict is stored and the lock released, so collect() finds it
            // there.
            emit state->arrived();
        });
    } catch (const std::system_error &error) {
        // No finished() follows in this case; the caller reads verdict() after start() has
        // returned false.
        m_verdict = {false, QStringLiteral("检查无法开始：%1").arg(QString::fromLocal8Bit(error.what()))};
        return false;
    }
    // Even if the thread has already ended, the queued collect() cannot run before control returns
    // to the event loop, so this line cannot overwrite its reset.
    m_running = true;
    return true;
}

void ConnectionCheck::collect()
{
    std::optional<ConnectionVerdict> verdict;
    {
        const std::lock_guard<std::mutex> guard(m_state->lock);
        // Swapping empties the shared slot, so a verdict is collected once only.
        verdict.swap(m_state->verdict);
    }
    if (!verdict)
        return;
    m_verdict = std::move(*verdict);
    // Cleared before finished() so that a connected slot may call start() again at once.
    m_running = false;
    emit finished();
}
