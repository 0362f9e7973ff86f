#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// A fresh temporary folder that is the current directory for the lifetime of
// the object; the previous current directory comes back afterwards.
class WorkDir {
public:
    WorkDir();
    ~WorkDir();
    WorkDir(const WorkDir &) = delete;
    WorkDir &operator=(const WorkDir &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

struct ProgramResult {
    bool started = false;
    int exitCode = -1;
    QByteArray output; // stdout and stderr together
};

// Runs a program to its end (no shell) and returns how it went.
ProgramResult runProgram(const QString &program, const QStringList &arguments, int timeoutMs = 120000);

// Fixtures. Each returns true on success; on failure the reason goes to
// stderr so the calling QVERIFY shows what broke.
bool makeTestVideo(const QString &path, double seconds, bool withAudio);
bool makeSpeechWav(const QString &path, const QString &text, int sampleRate = 16000);
bool makeSilenceWav(const QString &path, double seconds, int sampleRate = 16000);
// `seconds` of the signal ffmpeg's aevalsrc computes from `expression` (of t,
// the time in seconds, and n, the sample's number; "a|b" for two channels),
// written as 16-bit PCM unless `encoding` gives other output options.
bool makeSignalWav(const QString &path, const QString &expression, double seconds, int sampleRate = 16000,
                   const QStringList &encoding = {});
// A video whose sound is the given WAV, under a test pattern.
bool makeVideoFromWav(const QString &videoPath, const QString &wavPath);

// The text in another encoding, converted by iconv (which adds no
// byte-order mark for UTF-16LE/BE); empty, with the reason on stderr, when
// iconv fails.
QByteArray encodeText(const QString &text, const QString &encoding);

QByteArray readAll(const QString &path);
bool writeAll(const QString &path, const QByteArray &data);

} // namespace testsupport
