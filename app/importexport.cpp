// 导入字幕 and 导出字幕: the table to and from SubRip and ASS files, through
// Qt's own file dialog, opened without blocking the window.
#include "mymainwindow.h"

#include "assdocument.h"
#include "burninjob.h"
#include "recoveryfile.h"
#include "subrip.h"
#include "subtitlefile.h"
#include "subtitleserror.h"
#include "workspace.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>
#include <stdexcept>

namespace {

// The dialog deletes itself on closing, so callers just connect to it and call open(), with
// nothing to wait for or free.
QFileDialog *subtitledialog(QWidget *parent, const QString &title, QFileDialog::AcceptMode mode)
{
    auto *dialog = new QFileDialog(parent, title);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

// Looks at what follows the last dot, in lower case: "a.srt.ASS" counts as ASS. Both the proposed
// format and the format written depend on this test.
bool isassname(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("ass") || suffix == QLatin1String("ssa");
}

void writewhole(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target at commit, so when opening,
    // writing or committing fails, an existing file keeps its old contents. A short write counts
    // as a failure too.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw SubtitlesError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

} // namespace

void MyMainWindow::importsubtitles()
{
    QFileDialog *dialog = subtitledialog(this, QStringLiteral("导入字幕"), QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters({QStringLiteral("字幕文件 (*.srt *.ass *.ssa)"), QStringLiteral("全部文件 (*)")});
    // Rows that were never exported come first: they are lost otherwise.
    if (!m_proposedImport.isEmpty() && QFileInfo::exists(m_proposedImport)) {
        dialog->setDirectory(QFileInfo(m_proposedImport).absolutePath());
        dialog->selectFile(QFileInfo(m_proposedImport).fileName());
    } else if (!filename.isEmpty()) {
        // With no rows waiting to be recovered, start in the folder of the chosen video.
        dialog->setDirectory(QFileInfo(filename).absolutePath());
    }
    connect(dialog, &QFileDialog::fileSelected, this, &MyMainWindow::importfrom);
    dialog->open();
}

void MyMainWindow::importfrom(const QString &path)
{
    // Settled before reading, because it picks the loader and, further down, whether the rows
    // count as unexported.
    const bool recovery = RecoveryFile::isRecoveryFile(path);
    SubtitleRows rows;
    try {
        // Read into a local first: if this throws, the table, its flags and the proposed import
        // are all still as they were.
        rows = recovery ? RecoveryFile::load(path) : readSubtitleFile(path);
    } catch (const std::exception &error) {
        const QString message = QString::fromUtf8(error.what());
        std::fprintf(stderr, "import failed: %s\n", qUtf8Printable(message));
        setnotice(QStringLiteral("导入失败：%1").arg(message), QStringLiteral("导入失败：%1").arg(message));
        return;
    }
    replacerows(rows);
    // Recovered rows are still only in the recovery file.
    m_edited = recovery;
    m_exported = !recovery;
    // The proposal is used up by importing it or a recovery file; importing some other file keeps
    // it on offer for next time.
    if (recovery || path == m_proposedImport)
        m_proposedImport.clear();
    clearnotice();
    tablechanged(false);
}

void MyMainWindow::exportsubtitles()
{
    // An empty function means nothing follows the export; exportthen tests for that before calling
    // it.
    exportthen({});
}

// Tries the path of the last successful export, then the chosen video's folder and stem with .srt,
// then a fixed name in the workspace folder. Only the first can propose an ASS name.
QString MyMainWindow::proposedexport() const
{
    if (!m_lastExport.isEmpty())
        return m_lastExport;
    if (!filename.isEmpty()) {
        const QFileInfo video(QDir::fromNativeSeparators(filename));
        return video.absolutePath() + QLatin1Char('/') + Workspace::stem(filename) + QStringLiteral(".srt");
    }
    return Workspace::ospath() + QStringLiteral("/字幕.srt");
}

// Qt's own dialog asks before it replaces an existing file; `after` runs
// once the file is written.
void MyMainWindow::exportthen(std::function<void()> after)
{
    QFileDialog *dialog = subtitledialog(this, QStringLiteral("导出字幕"), QFileDialog::AcceptSave);
    dialog->setNameFilters({QStringLiteral("SubRip 字幕 (*.srt)"), QStringLiteral("ASS 字幕 (*.ass)")});
    const QString proposed = proposedexport();
    if (isassname(proposed))
        dialog->selectNameFilter(QStringLiteral("ASS 字幕 (*.ass)"));
    // The dialog adds this suffix to a name typed without one.
    dialog->setDefaultSuffix(isassname(proposed) ? QStringLiteral("ass") : QStringLiteral("srt"));
    // Keeps the added suffix in step with the filter. exportto goes by the suffix alone, so
    // without this, choosing ASS and typing "a" after an .srt proposal would give "a.srt" with
    // SubRip inside.
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString &filter) {
        dialog->setDefaultSuffix(filter.contains(QLatin1String("*.ass")) ? QStringLiteral("ass") : QStringLiteral("srt"));
    });
    dialog->setDirectory(QFileInfo(proposed).absolutePath());
    dialog->selectFile(QFileInfo(proposed).fileName());
    // Holds a copy of `after`, since the dialog is still open when this function returns.
    // Cancelling the dialog emits no fileSelected and a failed write returns false, so in both
    // cases `after` does not run and a pending close or discard goes no further.
    connect(dialog, &QFileDialog::fileSelected, this, [this, after](const QString &path) {
        if (exportto(path) && after)
            after();
    });
    dialog->open();
}

// The rows the burn-in would take, as SubRip or as the very document the
// burn-in would write with the current style, by the file's suffix.
bool MyMainWindow::exportto(const QString &path)
{
    // One snapshot supplies both style and rows, so they belong to the same moment.
    const ControlSnapshot controls = snapshot(true);
    try {
        if (isassname(path))
            writewhole(path, AssDocument::styleddocument(burninstyle(controls), controls.rowlist).toUtf8());
        else
            SubRip::writefile(path, controls.rowlist);
    } catch (const std::exception &error) {
        const QString message = QString::fromUtf8(error.what());
        std::fprintf(stderr, "export failed: %s\n", qUtf8Printable(message));
        setnotice(QStringLiteral("导出失败：%1").arg(message), QStringLiteral("导出失败：%1").arg(message));
        return false;
    }
    // Reached only once the file is written; after a failure the edits still count as unexported
    // and the next proposal is unchanged.
    m_lastExport = path;
    m_edited = false;
    m_exported = true;
    setnotice(QStringLiteral("已导出：%1").arg(QFileInfo(path).fileName()), path);
    // Must follow the flags: keeptable stores m_exported with the rows in the recovery file, which
    // would otherwise still record them as unexported.
    keeptable();
    return true;
}
