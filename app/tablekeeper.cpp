// Nothing the user typed is lost without a word: the table is kept in the
// recovery file as it changes, edits that were never exported are asked
// about before they go, and the table goes to and from SubRip, ASS and WebVTT files
// through Qt's own file dialog, opened without blocking the window.
#include "tablekeeper.h"

#include "assdocument.h"
#include "burninjob.h"
#include "noticebar.h"
#include "outputguard.h"
#include "recoveryfile.h"
#include "recoverywriter.h"
#include "subrip.h"
#include "subtitlefile.h"
#include "readinglimits.h"
#include "subtitleimport.h"
#include "subtitleserror.h"
#include "subtitletable.h"
#include "wholefile.h"
#include "workspace.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

QFileDialog *subtitledialog(QWidget *parent, const QString &title, QFileDialog::AcceptMode mode)
{
    auto *dialog = new QFileDialog(parent, title);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

const QString failedKeeping = QStringLiteral("自动保存失败：");

// What an import had to do, in the bar's words.
QStringList importnotes(const SubtitleImport &imported)
{
    const Wording chinese{
        [](const ImportFact::ReadAs &fact) { return QStringLiteral("按 %1 编码读入").arg(fact.encoding); },
        [](const ImportFact::Undecodable &fact) { return QStringLiteral("%1 个字符无法识别").arg(fact.characters); },
        [](const ImportFact::Skipped &fact) {
            return QStringLiteral("跳过 %1 条无法读取的字幕（第一条在第 %2 行）").arg(fact.entries).arg(fact.firstLine);
        },
        [](const ImportFact::LeftOut &fact) {
            return QStringLiteral("略去 %1 个事件（绘图 %2，空白 %3，重复 %4）")
                .arg(fact.total())
                .arg(fact.drawings)
                .arg(fact.empty)
                .arg(fact.duplicates);
        },
        [](const ImportFact::Reversed &fact) {
            return QStringLiteral("%1 行的结束时间早于开始时间（标红）").arg(fact.rows.size());
        },
    };
    QStringList notes;
    for (const ImportNote &note : importNotes(imported))
        notes << std::visit(chinese, note);
    return notes;
}

} // namespace

TableKeeper::TableKeeper(SubtitleTable *table, NoticeBar *notices, QWidget *window, Controls controls, QObject *parent)
    : QObject(parent)
    , m_table(table)
    , m_notices(notices)
    , m_window(window)
    , m_controls(std::move(controls))
{
    m_autosave.setSingleShot(true);
    m_autosave.setInterval(2000);
    // Written on a thread of its own: a long table would hold the window up
    // for as long as the file takes.
    connect(&m_autosave, &QTimer::timeout, this, &TableKeeper::keepinbackground);
    connect(&m_writer, &RecoveryWriter::written, this, [this](quint64 number, const QString &error) {
        if (number == m_backgroundWrite)
            kept(error);
    });
    // Every change of the table ends up in the recovery file a few seconds later.
    connect(m_table, &SubtitleTable::changed, this, [this] {
        if (!m_autosave.isActive())
            m_autosave.start();
    });
}

void TableKeeper::keeppending()
{
    if (m_autosave.isActive())
        keeptable();
    else
        m_writer.wait();
}

void TableKeeper::discard()
{
    m_autosave.stop();
    m_writer.wait(); // a write under way would bring the file back
    QFile::remove(m_recoveryPath);
}

void TableKeeper::checkrecovery()
{
    m_recoveryPath = RecoveryFile::path();
    const RecoveryFile::State state = RecoveryFile::read(m_recoveryPath);
    // Rows another window left behind when it ended are said too: only its
    // own slot's next window would see them otherwise.
    const QList<RecoveryFile::Elsewhere> others = RecoveryFile::leftByOtherWindows();
    QStringList elsewhere;
    for (const RecoveryFile::Elsewhere &other : others)
        elsewhere << QStringLiteral("另一个窗口有 %1 行字幕未导出，已自动保存在 %2").arg(other.rows).arg(other.file);
    QString text;
    QString detail;
    if (state.needsAttention()) {
        m_proposedImport = m_recoveryPath;
        text = QStringLiteral("上次未导出的 %1 行已自动保存，Ctrl+O 导入").arg(state.rows);
        detail = QStringLiteral("上次有 %1 行字幕未导出，已自动保存在 %2；导入字幕（Ctrl+O）会先提供这个文件。")
                     .arg(state.rows)
                     .arg(m_recoveryPath);
        if (!others.isEmpty())
            detail += QLatin1Char('\n') + elsewhere.join(QLatin1Char('\n'));
    } else if (!others.isEmpty()) {
        m_proposedImport = others.first().file;
        text = QStringLiteral("另一个窗口未导出的 %1 行已自动保存，Ctrl+O 导入").arg(others.first().rows);
        detail = elsewhere.join(QLatin1Char('\n')) + QStringLiteral("；导入字幕（Ctrl+O）会先提供第一个文件。");
    } else {
        return;
    }
    // Fitted to the bar once the window is laid out.
    QTimer::singleShot(0, this, [this, text, detail] { m_notices->setnotice(text, detail); });
}

void TableKeeper::setasideonce()
{
    if (m_keptOnce)
        return;
    // An earlier session's unexported rows are moved aside, not replaced.
    const QString aside = RecoveryFile::setAside(m_recoveryPath);
    if (!aside.isEmpty() && m_proposedImport == m_recoveryPath)
        m_proposedImport = aside;
    m_keptOnce = true;
}

void TableKeeper::keeptable()
{
    m_autosave.stop();
    m_writer.wait(); // the newest table is the one written last
    setasideonce();
    QString error;
    try {
        RecoveryFile::write(m_recoveryPath, m_table->rowsAsTyped(), m_table->exported());
    } catch (const std::exception &failure) {
        error = QString::fromUtf8(failure.what());
    }
    kept(error);
}

void TableKeeper::keepinbackground()
{
    m_autosave.stop();
    setasideonce();
    // The model's rows are shared with the writer, not copied.
    const SubtitleTable::TypedCell typed = m_table->typedcell();
    m_backgroundWrite = m_writer.write(
        {m_recoveryPath, m_table->model()->rows(), m_table->exported(), typed.row, typed.column, typed.text});
}

void TableKeeper::kept(const QString &error)
{
    if (!error.isEmpty()) {
        // Said where the user looks; the next change tries again, and
        // closing asks first meanwhile.
        std::fprintf(stderr, "recovery file: %s\n", qUtf8Printable(error));
        m_failing = true;
        m_notices->setnotice(failedKeeping + error, failedKeeping + error);
        return;
    }
    m_failing = false;
    if (m_notices->showing(failedKeeping))
        m_notices->clearnotice();
}

void TableKeeper::importsubtitles()
{
    if (!m_table->allowedit())
        return;
    // The rows read replace the table: edits never exported are asked about.
    if (m_table->edited()) {
        askbeforediscarding([this] { openimport(); });
        return;
    }
    openimport();
}

void TableKeeper::openimport()
{
    QFileDialog *dialog = subtitledialog(m_window, QStringLiteral("导入字幕"), QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    QStringList patterns;
    for (const QString &suffix : readableSubtitleSuffixes())
        patterns << QStringLiteral("*.") + suffix;
    dialog->setNameFilters({QStringLiteral("字幕文件 (%1)").arg(patterns.join(QLatin1Char(' '))), QStringLiteral("全部文件 (*)")});
    // Rows that were never exported come first: they are lost otherwise.
    if (!m_proposedImport.isEmpty() && QFileInfo::exists(m_proposedImport)) {
        dialog->setDirectory(QFileInfo(m_proposedImport).absolutePath());
        dialog->selectFile(QFileInfo(m_proposedImport).fileName());
    } else if (const QString video = m_controls(false).filename; !video.isEmpty()) {
        dialog->setDirectory(QFileInfo(video).absolutePath());
    }
    connect(dialog, &QFileDialog::fileSelected, this, &TableKeeper::importfrom);
    dialog->open();
}

void TableKeeper::importfrom(const QString &path)
{
    if (!m_table->allowedit())
        return;
    const bool recovery = RecoveryFile::isRecoveryFile(path);
    SubtitleImport imported;
    try {
        if (recovery)
            imported.rows = RecoveryFile::load(path);
        else
            imported = importSubtitleFile(path);
    } catch (const std::exception &error) {
        const QString message = QString::fromUtf8(error.what());
        std::fprintf(stderr, "import failed: %s\n", qUtf8Printable(message));
        m_notices->setnotice(QStringLiteral("导入失败：%1").arg(message), QStringLiteral("导入失败：%1").arg(message));
        return;
    }
    if (recovery || path == m_proposedImport)
        m_proposedImport.clear();
    // Recovered rows are still only in the recovery file.
    m_table->load(imported.rows, recovery, !recovery);
    // What the reading had to do is said, so that a wrong guess shows.
    // The rows that break a reading limit are counted too.
    QStringList said = importnotes(imported);
    QStringList detail = importReport(imported, path);
    if (const QString marks = markednote(m_table->model()->markedcount()); !marks.isEmpty()) {
        said << marks;
        detail << QStringLiteral("%1: %2").arg(path, marks);
    }
    if (said.isEmpty()) {
        m_notices->clearnotice();
    } else {
        const QString name = QFileInfo(path).fileName();
        m_notices->setnotice(name + QStringLiteral("：") + said.join(QStringLiteral("；")), detail.join(QLatin1Char('\n')));
    }
}

void TableKeeper::exportsubtitles()
{
    exportthen({});
}

QString TableKeeper::proposedexport() const
{
    if (!m_lastExport.isEmpty())
        return m_lastExport;
    if (const QString filename = m_controls(false).filename; !filename.isEmpty()) {
        const QFileInfo video(QDir::fromNativeSeparators(filename));
        return video.absolutePath() + QLatin1Char('/') + Workspace::stem(filename) + QStringLiteral(".srt");
    }
    return Workspace::ospath() + QStringLiteral("/字幕.srt");
}

// Qt's own dialog asks before it replaces an existing file; `after` runs
// once the file is written.
void TableKeeper::exportthen(std::function<void()> after)
{
    QFileDialog *dialog = subtitledialog(m_window, QStringLiteral("导出字幕"), QFileDialog::AcceptSave);
    // A filter per kind written, e.g. "SubRip 字幕 (*.srt)"; the proposed
    // file's kind is chosen, and the chosen filter's suffix is added to a
    // name typed without one.
    const QStringList suffixes = writableSubtitleSuffixes();
    QStringList filters;
    for (const QString &suffix : suffixes)
        filters << QStringLiteral("%1 字幕 (*.%2)").arg(writtenKindName(QStringLiteral("a.") + suffix), suffix);
    dialog->setNameFilters(filters);
    const QString proposed = proposedexport();
    const int kind = std::max(0, int(suffixes.indexOf(QFileInfo(proposed).suffix().toLower())));
    dialog->selectNameFilter(filters.at(kind));
    dialog->setDefaultSuffix(suffixes.at(kind));
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog, filters, suffixes](const QString &filter) {
        dialog->setDefaultSuffix(suffixes.value(std::max(0, int(filters.indexOf(filter)))));
    });
    dialog->setDirectory(QFileInfo(proposed).absolutePath());
    dialog->selectFile(QFileInfo(proposed).fileName());
    connect(dialog, &QFileDialog::fileSelected, this, [this, after](const QString &path) {
        if (exportto(path) && after)
            after();
    });
    dialog->open();
}

// The rows the burn-in would take, as SubRip or as the very document the
// burn-in would write with the current style, by the file's suffix.
bool TableKeeper::exportto(const QString &chosen)
{
    // A name typed without a suffix is a SubRip file.
    const QString path = QFileInfo(chosen).suffix().isEmpty() ? chosen + QStringLiteral(".srt") : chosen;
    const QString name = QFileInfo(path).fileName();
    const ControlSnapshot controls = m_controls(true);
    // Qt's dialog has asked before an existing file is replaced.
    const OutputFault fault = checkOutput(path, {{QDir::fromNativeSeparators(controls.filename)}, true, true});
    switch (fault.kind) {
    case OutputFault::Kind::None:
    case OutputFault::Kind::Exists: // replaced: asked already
        break;
    case OutputFault::Kind::Input:
        exportfailed(QStringLiteral("%1 是所选的视频，不能把字幕写进去").arg(name));
        return false;
    case OutputFault::Kind::OwnFile:
        exportfailed(QStringLiteral("%1 是程序自己的文件（工作文件夹或自动保存），请换一个位置").arg(path));
        return false;
    case OutputFault::Kind::NotSubtitle:
        exportfailed(QStringLiteral("只能导出为 %1 文件，%2 不是")
                         .arg(joinedSuffixes(writableSubtitleSuffixes(), QStringLiteral("、"), QStringLiteral(" 或 ")), name));
        return false;
    }
    QStringList leftOut;
    try {
        leftOut = writeSubtitleFile(path, controls.rowlist, burninstyle(controls));
    } catch (const std::exception &error) {
        exportfailed(QString::fromUtf8(error.what()));
        return false;
    }
    m_lastExport = path;
    if (!leftOut.isEmpty()) {
        // The other rows are in the file; the table still holds what is not,
        // so it does not count as exported.
        for (const QString &reason : leftOut)
            std::fprintf(stderr, "export: left out %s\n", qUtf8Printable(reason));
        const QString text = QStringLiteral("已导出：%1，但有 %2 行的时间无法读取，没有导出（%3）")
                                 .arg(QFileInfo(path).fileName(), QString::number(leftOut.size()), leftOut.first());
        m_notices->setnotice(text, text + QLatin1Char('\n') + leftOut.join(QLatin1Char('\n')));
        keeptable();
        return false; // nothing that waited for the export goes on without those rows
    }
    m_table->markexported();
    m_notices->setnotice(QStringLiteral("已导出：%1").arg(QFileInfo(path).fileName()), path);
    keeptable();
    return true;
}
void TableKeeper::exportfailed(const QString &message)
{
    std::fprintf(stderr, "export failed: %s\n", qUtf8Printable(message));
    m_notices->setnotice(QStringLiteral("导出失败：%1").arg(message), QStringLiteral("导出失败：%1").arg(message));
}

void TableKeeper::askbeforediscarding(std::function<void()> proceed)
{
    auto *box = new QMessageBox(QMessageBox::Question, m_window->windowTitle(), QStringLiteral("表格中有还没有导出的修改。"),
                                QMessageBox::NoButton, m_window);
    box->setInformativeText(QStringLiteral("先导出这些修改，还是放弃它们？"));
    QPushButton *exportButton = box->addButton(QStringLiteral("导出"), QMessageBox::AcceptRole);
    QPushButton *discardButton = box->addButton(QStringLiteral("放弃修改"), QMessageBox::DestructiveRole);
    QPushButton *cancelButton = box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box->setDefaultButton(exportButton);
    box->setEscapeButton(cancelButton);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, exportButton, discardButton, proceed](QAbstractButton *button) {
        if (button == exportButton) {
            exportthen(proceed);
        } else if (button == discardButton) {
            // The edits stay in the table (and the recovery file) until new
            // rows replace them; a job that fails first leaves them there.
            proceed();
        }
    });
    box->open();
}
