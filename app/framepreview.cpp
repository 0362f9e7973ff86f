#include "framepreview.h"

#include "burninjob.h"
#include "noticebar.h"
#include "preview.h"
#include "previewwindow.h"
#include "subtitletable.h"

#include <QAction>
#include <QWidget>
#include <cstdio>
#include <exception>
#include <system_error>

namespace {

const QString failurePrefix = QStringLiteral("预览失败：");

} // namespace

FramePreview::FramePreview(QWidget *window, SubtitleTable *table, NoticeBar *notices, Controls controls,
                           QAction *previewAction)
    : m_window(window)
    , m_table(table)
    , m_notices(notices)
    , m_controls(std::move(controls))
    , m_previewAction(previewAction)
{
}

void FramePreview::fail(const QString &message)
{
    std::fprintf(stderr, "preview failed: %s\n", qUtf8Printable(message));
    m_notices->setnotice(failurePrefix + message, failurePrefix + message);
}

void FramePreview::previewsubtitles()
{
    const ControlSnapshot controls = m_controls(true);
    if (controls.filename.isEmpty()) {
        std::fprintf(stderr, "preview failed: no video chosen\n");
        m_notices->setnotice(failurePrefix + QStringLiteral("请先选择视频"), failurePrefix + QStringLiteral("请先选择视频"));
        return;
    }

    // The rows and the style the burn-in would take; the moment from the
    // current row as it stands in the table.
    PreviewRequest request;
    try {
        request.video = controls.filename;
        request.document = previewdocument(burninstyle(controls), controls.rowlist);
        request.seconds = previewseconds(m_table->rows(), m_table->currentRow());
    } catch (const std::exception &error) {
        fail(QString::fromUtf8(error.what()));
        return;
    }

    if (m_previewer == nullptr) {
        try {
            m_previewer = new Previewer(QStringLiteral("ffmpeg"), this);
        } catch (const std::system_error &error) {
            fail(QStringLiteral("cannot start its thread: %1").arg(QString::fromUtf8(error.what())));
            return;
        }
        connect(m_previewer, &Previewer::failed, this, &FramePreview::fail);
        connect(m_previewer, &Previewer::rendered, this, [this](const QImage &frame) {
            auto *shown = m_window->findChild<PreviewWindow *>(QStringLiteral("previewWindow"), Qt::FindDirectChildrenOnly);
            if (shown == nullptr) {
                shown = new PreviewWindow(m_window);
                shown->addAction(m_previewAction); // Ctrl+P there too
            }
            shown->showframe(frame);
            // An earlier preview's failure no longer holds; a job's notice stays.
            if (m_notices->showing(failurePrefix))
                m_notices->clearnotice();
        });
    }
    m_previewer->render(std::move(request));
}
