/*
 * Turns a left-button release on the label into clicked().
 */
#include "mylabel.h"

#include <QMouseEvent>

myLabel::myLabel(QWidget *parent)
    : QLabel(parent)
{
}

void myLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
}
