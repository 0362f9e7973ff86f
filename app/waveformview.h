#pragma once

// The waveform strip (波形): the sound track's peaks with the rows drawn over
// them as spans, edited with the mouse.

#include "spandrag.h"

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class PeakPyramid;
struct PeakColumn;

// One row of the table as the strip draws it. A row whose times do not read,
// or that ends before it starts, has no span and is not drawn.
struct WaveSpan {
    std::optional<SpanTimes> times;
    QString text;
};

// Knows nothing of the table or the player: it is handed the peaks, the rows,
// the current row, the playhead and the speech through its setters (none of
// which emits a signal) and says what the user did through its signals.
//
// Mouse: a click seeks; dragging a span's edge moves the row's start or end,
// dragging its middle moves the whole row, shown live and reported once when
// the button is let go; the wheel scrolls, Ctrl+wheel zooms about the mouse;
// a double-click on a span activates its row. The view never moves while a
// button is held on it.
class WaveformView : public QWidget {
    Q_OBJECT
public:
    // The closest zoom: this many milliseconds across the strip.
    static constexpr qint64 shortestViewMs = 5000;

    explicit WaveformView(QWidget *parent = nullptr);
    ~WaveformView() override;

    // The track's peaks; null for none (the spans are still drawn).
    void setpeaks(std::shared_ptr<const PeakPyramid> peaks);
    // The track's length when the peaks are not there yet; 0 to take the
    // peaks' own. Spans are never dragged past it.
    void setduration(qint64 ms);
    // The rows, in the table's order. A drag under way is dropped.
    void setspans(std::vector<WaveSpan> spans);
    // One row changed, rows put in before `at`, rows taken out from `at`: a
    // drag of a row changed or taken out is dropped; one of another row
    // goes on (with the row's new place).
    void setspan(int row, WaveSpan span);
    void insertspans(int at, std::vector<WaveSpan> spans);
    void removespans(int at, int count);
    // The row highlighted; -1 for none.
    void setcurrentrow(int row);
    // Where the player is; negative for nowhere.
    void setplayhead(qint64 ms);
    // The detector's speech, shaded, and the boundaries edges snap to.
    void setspeech(std::vector<SpeechStretch> speech);
    // While set (the player plays), the view pages along with the playhead
    // whenever it leaves the view.
    void setfollowing(bool following);
    // Brings the row's span into view, centred, unless it is in view already.
    void showrow(int row);
    // Shows `lengthMs` across the strip from `startMs`, within the zoom's
    // range (shortestViewMs to the whole track) and the track.
    void setview(double startMs, double lengthMs);

    double viewstart() const { return m_viewStart; }
    double viewlength() const { return m_viewLength; }
    // The track's length: the one set, else the peaks', else 0.
    qint64 duration() const;
    bool following() const { return m_following; }
    const std::vector<SpeechStretch> &speech() const { return m_speech; }
    int currentrow() const { return m_current; }
    // The time at pixel `x` and back, in milliseconds.
    double timeat(double x) const;
    double xat(double ms) const;
    // The row's span as drawn, with a drag under way applied.
    std::optional<SpanTimes> shownspan(int row) const;
    bool dragging() const { return m_press && m_press->moved && m_press->hit.row >= 0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A click at this time of the track.
    void seekrequested(qint64 ms);
    // A drag on the row's span ended with these times (never sent when they
    // did not change).
    void spanchanged(int row, qint64 startMs, qint64 endMs);
    // A double-click on the row's span.
    void spanactivated(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // What a press at some place holds.
    struct Hit {
        int row = -1; // -1: no span
        SpanPart part = SpanPart::Middle;
    };
    struct Press {
        QPoint at;
        double ms = 0;
        Hit hit;
        SpanTimes before; // the pressed row's times
        bool moved = false;
    };

    Hit hitat(double x) const;
    // Drops a drag under way.
    void droppress();
    // Where the span of the row pressed goes for the mouse at `event`.
    SpanTimes draggedto(const QMouseEvent *event) const;
    void follow();
    // The whole stretch the view may show: the track, else the spans.
    double extent() const;
    void clampview();
    const std::vector<PeakColumn> &peakcolumns();
    void paintpeaks(QPainter &painter);
    void updatecursor(const Hit &hit);

    std::shared_ptr<const PeakPyramid> m_peaks;
    qint64 m_duration = 0;
    std::vector<WaveSpan> m_spans;
    std::vector<QString> m_labels; // each span's text on one line
    std::vector<int> m_labelWidths; // their widths in the font, -1 until drawn
    int m_current = -1;
    qint64 m_playhead = -1;
    std::vector<SpeechStretch> m_speech; // in order of start
    bool m_following = false;
    double m_viewStart = 0;
    double m_viewLength = 30000;

    std::optional<Press> m_press;
    std::optional<SpanTimes> m_live; // the pressed row as dragged so far

    // The columns last read, and what they were read for.
    struct PeakCache {
        const PeakPyramid *peaks = nullptr;
        double start = -1;
        double length = -1;
        int width = -1;
        std::vector<PeakColumn> columns;
    };
    std::unique_ptr<PeakCache> m_cache;
};
