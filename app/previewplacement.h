#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class PreviewWindow;

// Remembers the 字幕预览 window's size and place between sessions, in a
// small file of its own beside the settings file, written whole each time
// the window has been moved or resized, is hidden, or the program ends.
class PreviewPlacement : public QObject {
    Q_OBJECT
public:
    // Keeps the place in `file`; an empty name keeps nothing. With `window`,
    // the main window, it follows the 字幕预览 window made there, whoever
    // makes it: the window is handed over as it is readied to show first.
    explicit PreviewPlacement(const QString &file, QWidget *window = nullptr, QObject *parent = nullptr);
    // Saves a window still shown.
    ~PreviewPlacement() override;

    // The file beside the settings file `settingsFile`; empty for none.
    static QString filebeside(const QString &settingsFile);

    QString file() const { return m_file; }

public slots:
    // Follows `window` (once; again for another window): it takes the place
    // remembered, if any, before it first shows.
    void track(PreviewWindow *window);

public:
    // Writes the window's place now; false, with a line on stderr, when the
    // file cannot be written.
    bool save();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restore();

    QString m_file;
    QByteArray m_place; // read, not yet given to the window
    QPointer<QWidget> m_window; // a PreviewWindow, watched even while it is being destroyed
    QTimer m_later; // a move or resize is saved once the user has let go
    bool m_dirty = false;
};
