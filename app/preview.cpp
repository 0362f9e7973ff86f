// 预览字幕效果: the frame in the middle of the current row, with the rows
// drawn as 转换视频 would draw them, in the 字幕预览 window beside this one.
#include "mymainwindow.h"

#include "burninjob.h"
#include "preview.h"
#include "previewwindow.h"

#include <QProgressBar>
#include <QTableWidget>
#include <cstdio>
#include <exception>
#include <system_error>

namespace {

const QString failurePrefix = QStringLiteral("预览失败：");

} // namespace

void MyMainWindow::previewsubtitles()
{
    const auto fail = [this](const QString &message) {
        std::fprintf(stderr, "preview failed: %s\n", qUtf8Printable(message));
        setnotice(failurePrefix + message, failurePrefix + message);
    };
    if (filename.isEmpty()) {
        std::fprintf(stderr, "preview failed: no video chosen\n");
        setnotice(failurePrefix + QStringLiteral("请先选择视频"), failurePrefix + QStringLiteral("请先选择视频"));
        return;
    }

    // The rows and the style the burn-in would take; the moment from the
    // current row as it stands in the table.
    PreviewRequest request;
    try {
        const ControlSnapshot controls = snapshot(true);
        request.video = controls.filename;
        request.document = previewdocument(burninstyle(controls), controls.rowlist);
        request.seconds = previewseconds(tablerows(), tableWidget->currentRow());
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
        connect(m_previewer, &Previewer::failed, this, fail);
        connect(m_previewer, &Previewer::rendered, this, [this](const QImage &frame) {
            auto *window = findChild<PreviewWindow *>(QStringLiteral("previewWindow"), Qt::FindDirectChildrenOnly);
            if (window == nullptr) {
                window = new PreviewWindow(this);
                window->addAction(actionPreview); // Ctrl+P there too
            }
            window->showframe(frame);
            // An earlier preview's failure no longer holds; a job's notice stays.
            if (progressBar->toolTip().startsWith(failurePrefix))
                clearnotice();
        });
    }
    m_previewer->render(std::move(request));
}
