#include "previewplacement.h"

#include "previewwindow.h"
#include "wholefile.h"

#include <QChildEvent>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

// Much more than any saved geometry; anything larger is not ours.
constexpr qint64 maxFileBytes = 16 * 1024;

// What QWidget::saveGeometry() starts with.
const QByteArray geometryMagic("\x01\xD9\xD0\xCB", 4);

// The saved geometry, or nothing when there is none that reads.
QByteArray readplace(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray place = QByteArray::fromBase64(file.read(maxFileBytes).trimmed());
    return place.startsWith(geometryMagic) ? place : QByteArray();
}

} // namespace

PreviewPlacement::PreviewPlacement(const QString &file, QWidget *window, QObject *parent)
    : QObject(parent)
    , m_file(file)
{
    if (window)
        window->installEventFilter(this);
    m_later.setSingleShot(true);
    m_later.setInterval(700);
    connect(&m_later, &QTimer::timeout, this, &PreviewPlacement::save);
}

PreviewPlacement::~PreviewPlacement()
{
    if (m_window && (m_dirty || m_window->isVisible()))
        save();
}

QString PreviewPlacement::filebeside(const QString &settingsFile)
{
    if (settingsFile.isEmpty())
        return {};
    return QFileInfo(settingsFile).absolutePath() + QStringLiteral("/preview-window.geometry");
}

void PreviewPlacement::track(PreviewWindow *window)
{
    if (window == nullptr || window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_dirty = false;
    window->installEventFilter(this);
    m_place = readplace(m_file);
    if (m_place.isEmpty())
        return;
    // From now on the first picture does not size the window; the place
    // itself is given as the window shows, after whatever sized it meanwhile.
    window->keepsize();
    if (window->isVisible())
        restore();
}

void PreviewPlacement::restore()
{
    // A place that no longer fits (another screen) is Qt's to mend.
    if (m_window && !m_place.isEmpty())
        m_window->restoreGeometry(m_place);
    m_place.clear();
}

bool PreviewPlacement::save()
{
    m_later.stop();
    if (!m_window || m_file.isEmpty())
        return false;
    try {
        WholeFile::write(m_file, m_window->saveGeometry().toBase64() + '\n');
    } catch (const FileWriteError &error) {
        std::fprintf(stderr, "the 字幕预览 window's place was not kept: %s\n", error.what());
        return false;
    }
    m_dirty = false;
    return true;
}

bool PreviewPlacement::eventFilter(QObject *watched, QEvent *event)
{
    // A child is polished just before it first shows: the place is given
    // back in time, before the window sizes itself to a later picture.
    if (event->type() == QEvent::ChildPolished) {
        if (auto *preview = qobject_cast<PreviewWindow *>(static_cast<QChildEvent *>(event)->child()))
            track(preview);
        return QObject::eventFilter(watched, event);
    }
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (m_window->isVisible()) {
                m_dirty = true;
                m_later.start();
            }
            break;
        case QEvent::Show:
            restore(); // before the window is mapped
            break;
        case QEvent::Hide:
            save();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
