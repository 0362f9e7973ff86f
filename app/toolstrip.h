#pragma once

#include <QList>
#include <QString>

class QGridLayout;
class QToolButton;
class QWidget;

// One button of the tool strip: the window's action it shows (by object
// name), the desktop theme's icon for it and the program's own, a file of
// ./system/icons/.
struct StripButton {
    QString action;
    QString theme;
    QString fallback;
};

// Flat icon buttons for the window's everyday actions, in the form's grid
// row 0, columns 1 to 3, beside the logo. The strip takes no room of its own
// from the grid: every other widget keeps its cell and geometry, the rows
// their heights. Each button shows its action: enabled with it, its icon, a
// tooltip with its keys, its text as the accessible name.
class ToolStrip {
public:
    // The buttons, in order; adding one is one more line here.
    static QList<StripButton> buttons();

    // Builds the strip into `grid` (the form's, held by `parent`), for the
    // actions of `window` found by their object names; an action the window
    // does not have gets no button.
    ToolStrip(QWidget *window, QWidget *parent, QGridLayout *grid);

    QWidget *widget() const { return m_strip; }
    // The button of the action named `action`; null when there is none.
    QToolButton *button(const QString &action) const;

private:
    QWidget *m_strip = nullptr;
    QList<QToolButton *> m_buttons;
};
