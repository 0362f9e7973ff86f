#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "spandrag.h"

class NoticeBar;
class PeakPyramid;
class PreviewWindow;
class SubtitleTable;
class WaveformLoader;
class WaveformView;
struct WaveSpan;

// The waveform strip (波形) of the 字幕预览 window, kept in step with the
// rest: the rows of the table as spans (each change of the rows touching
// only the spans of the rows it names), the current row, the playhead and
// the video's sound. The sound is the track the last generation of the
// video extracted, with the speech it found; for any other video (an
// imported table, a new choice) it is extracted when the window first shows
// the video, off the GUI thread, the bar saying so. What the user does on
// the strip goes to the table as an edit of theirs (a drag: one step of the
// history) or out through seekrequested() (a click).
class WaveformStrip : public QObject {
    Q_OBJECT
public:
    WaveformStrip(SubtitleTable *table, NoticeBar *notices, QObject *parent = nullptr);
    ~WaveformStrip() override;

    // The 字幕预览 window shows `video`: the strip goes under the video (once)
    // and shows that video's sound.
    void show(PreviewWindow *window, const QString &video);
    // A job has ended: a generation may have left the video's track and its
    // speech behind, which the strip then takes.
    void jobended();

    WaveformView *view() const;

public slots:
    // Where the player is, and whether it plays (the strip then pages along
    // with the playhead, and leaves picked rows where they are).
    void setplayhead(double seconds);
    void setplaying(bool playing);

signals:
    // A click on the strip: the player is to show this moment.
    void seekrequested(double seconds);

private:
    void load();
    void respan();
    void changedrows(int first, int last);
    void insertedrows(int first, int last);
    void removedrows(int first, int last);
    WaveSpan spanof(int row) const;
    void pickrow(int row);
    void changespan(int row, qint64 startMs, qint64 endMs);
    void editrow(int row);
    void loaded(const QString &video, std::shared_ptr<const PeakPyramid> peaks, std::vector<SpeechStretch> speech,
                qint64 durationMs);
    void failed(const QString &video, const QString &why);
    void clearnotice();

    SubtitleTable *m_table;
    NoticeBar *m_notices;
    QPointer<WaveformView> m_view; // a child of the 字幕预览 window
    std::unique_ptr<WaveformLoader> m_loader; // made with the strip
    QString m_video;  // the video the strip shows, or is loading
    bool m_hasSpeech = false; // the speech shown came from a generation
    bool m_playing = false;
};
