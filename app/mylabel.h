#pragma once

#include <QLabel>

// A label that can be clicked: the window's logo.
class myLabel : public QLabel {
    Q_OBJECT
public:
    explicit myLabel(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    // Emits clicked() on a left-button release. The release is kept here,
    // whichever the button, so that no parent reacts to it.
    void mouseReleaseEvent(QMouseEvent *event) override;
};
