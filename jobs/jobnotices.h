#pragma once

// The notes a job leaves on the window's bar (and on the command line's
// video line) when it ends without failing but not as the user hoped.

#include <QString>
#include <QStringList>

// The detector found no speech in the sound track: no rows, no file.
inline QString nospeechnotice()
{
    return QStringLiteral("未检测到语音");
}

// No recognition keys are set: the rows come, their texts empty.
inline QString notconfigurednotice()
{
    return QStringLiteral("未配置语音识别：字幕文本留空，请在表格中填写");
}

// ffmpeg read the input as damaged, or the result came out shorter than
// the source; the result is kept. `details` say what was seen.
inline QString damagednotice(const QStringList &details)
{
    return QStringLiteral("视频文件可能已损坏，结果已保留：") + details.join(QStringLiteral("; "));
}
