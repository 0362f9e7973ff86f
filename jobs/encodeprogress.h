#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// ffmpeg's own progress report (its -progress output: "key=value" lines,
// each block ended by "progress=continue" or "progress=end"), read as it
// arrives, and the line the window shows from it.
class EncodeProgress {
public:
    // Takes the next bytes of the report; a line cut between two calls is
    // kept until its end arrives.
    void feed(const QByteArray &bytes);

    // Seconds of video encoded so far, from the last complete block.
    std::optional<double> position() const { return m_position; }
    // How many times real time ffmpeg encodes, from the last block.
    std::optional<double> speed() const { return m_speed; }
    bool ended() const { return m_ended; }

private:
    void takeline(const QByteArray &line);

    QByteArray m_partial;
    std::optional<double> m_position;
    std::optional<double> m_speed;
    std::optional<double> m_blockPosition; // of the block being read
    std::optional<double> m_blockSpeed;
    bool m_ended = false;
};

// mm:ss, or h:mm:ss from an hour on; whole seconds, rounded down.
QString clocktext(double seconds);

// "编码 04:10 / 20:00，剩余约 03:25": what is being done (`doing`), the
// position against the duration and the time left (from ffmpeg's speed,
// else from the time spent so far). Without a duration, the position alone;
// without a position, nothing.
QString encodetext(const EncodeProgress &progress, std::optional<double> duration, double elapsedSeconds,
                   const QString &doing = QStringLiteral("编码"));
