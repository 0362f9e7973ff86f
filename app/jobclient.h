#pragma once

#include "subtitlerow.h"

#include <QObject>
#include <QString>

// Takes the messages of the jobs a collaborator starts for itself, in place
// of the runner's own signals: the videos of 批量生成 report to the batch,
// not to the window's table and bar. Same order, same thread (the GUI's).
class JobClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void progress(QString percent);
    void rowsready(SubtitleRows rows);
    void notice(QString message);
    void status(QString text);
    // The job's end, after every message it sent: an empty kind means success.
    void ended(QString kind, QString message, bool cancelled);
};
