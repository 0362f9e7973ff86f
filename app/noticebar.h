#pragma once

#include <QString>
#include <functional>
#include <memory>

class QObject;
class QProgressBar;

// Owns the words the progress bar shows beside its percentage: a notice (a
// job's failure, an export, a recovery file waiting), or a job's status line.
// The notice lives in the bar's own text so the grid never moves; the whole
// text is in its tooltip.
class NoticeBar {
public:
    explicit NoticeBar(QProgressBar *bar);
    ~NoticeBar();

    // A notice fitted to the bar; `detail` is the whole text.
    void setnotice(const QString &text, const QString &detail);
    void shownotice(const QString &message) { setnotice(message, message); }
    // `note` after the notice shown ("；" between), or as the notice when
    // none is (a job's status line gives way); nothing for an empty note.
    void addnote(const QString &note);
    void clearnotice();
    // A notice that offers something: a click on the bar while it shows
    // runs `offer`. Any other notice or status line ends the offer.
    void setoffer(const QString &text, const QString &detail, std::function<void()> offer);
    bool offering() const { return bool(m_offer); }
    // Whether the notice shown starts with `prefix` (its whole text).
    bool showing(const QString &prefix) const;

    // A job's line about the step under way, shown whole; an empty text
    // clears it.
    void showstatus(const QString &text);
    // A job has ended: its status line, while still shown, goes.
    void endstatus();

private:
    void setstatusline(const QString &text);
    void endoffer();

    QProgressBar *m_bar;
    QString m_statusShown;
    QString m_noticeText; // the notice shown, and its whole text
    QString m_noticeDetail;
    std::function<void()> m_offer;
    std::unique_ptr<QObject> m_clicks; // watches the bar for a click on an offer
};
