/*
 * Runs a list of videos through the shared job runner, one job after another, and shows each one's
 * state on its own line. startall() freezes the settings and output paths, and runnext() looks for
 * the next row that can start. The job client's signals then fill in that row until jobended()
 * settles it and calls runnext() again or endrun(). m_current links those signals to a row, and -1
 * means that they belong to none. The view mirrors m_list by row number, so a change to the list
 * has to be followed by refresh().
 */
#include "batchdialog.h"

#include "batchjob.h"
#include "burninjob.h"
#include "generatedfiles.h"
#include "outputguard.h"
#include "jobclient.h"
#include "jobrunner.h"
#include "subtitletable.h"
#include "tablekeeper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString videoFilter = QStringLiteral("视频文件 (*.mp4 *.MP4 *.mov *.mkv *.avi *.flv *.webm);;全部文件 (*)");

// The local files among dropped URLs.
QStringList droppedFiles(const QMimeData *data)
{
    QStringList files;
    if (data == nullptr || !data->hasUrls())
        return files;
    // Folders and remote addresses are left out, so a drop holding only those counts as empty.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            files << url.toLocalFile();
    return files;
}

// The returned chooser does not wait: open() shows the dialog and returns, and `chosen` runs later
// from the signal. A cancelled dialog never calls it, and closing deletes the dialog along with
// its connection.
BatchDialog::FilesChooser standardFilesDialog()
{
    return [](QWidget *parent, const QString &caption, const QString &filter,
              std::function<void(const QStringList &)> chosen) {
        auto *dialog = new QFileDialog(parent, caption, QString(), filter);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFiles);
        QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                         [chosen = std::move(chosen)](const QStringList &files) { chosen(files); });
        dialog->open();
    };
}

// This one works in the same way, but hands over a single folder.
BatchDialog::FolderChooser standardFolderDialog()
{
    return [](QWidget *parent, const QString &caption, std::function<void(const QString &)> chosen) {
        auto *dialog = new QFileDialog(parent, caption);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                         [chosen = std::move(chosen)](const QString &folder) { chosen(folder); });
        dialog->open();
    };
}

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *made = new QPushButton(text, parent);
    made->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could press one
    // by surprise.
    made->setAutoDefault(false);
    return made;
}

} // namespace

// build() has to come before the connections are of use, since their handlers touch the view and
// the summary it creates. The two choosers start as the standard dialogs and can be replaced from
// outside, as they are public members.
BatchDialog::BatchDialog(JobRunner *jobs, JobBody generation, Controls controls, SubtitleTable *table,
                         TableKeeper *keeper, std::function<void(const QString &)> choosevideo, QWidget *parent)
    : QDialog(parent)
    , filesDialog(standardFilesDialog())
    , folderDialog(standardFolderDialog())
    , m_jobs(jobs)
    , m_generation(std::move(generation))
    , m_controls(std::move(controls))
    , m_table(table)
    , m_keeper(keeper)
    , m_choosevideo(std::move(choosevideo))
    , m_client(new JobClient(this))
{
    setObjectName(QStringLiteral("batchDialog"));
    setWindowTitle(QStringLiteral("批量生成"));
    setAcceptDrops(true);
    build();

    // Progress arrives as text. "42" sets the row to 42, while "abc", "-1" and "101" are dropped
    // and the last good value stays.
    connect(m_client, &JobClient::progress, this, [this](const QString &percent) {
        bool ok = false;
        const int value = percent.toInt(&ok);
        if (m_current < 0 || !ok || value < 0 || value > 100)
            return;
        m_list.at(m_current).percent = value;
        refreshrow(m_current);
    });
    // jobended() tells a finished video from one without speech by these rows, so they have to
    // arrive before the end signal.
    connect(m_client, &JobClient::rowsready, this, [this](const SubtitleRows &rows) {
        if (m_current >= 0)
            m_list.at(m_current).rows = rows; // written already, on the job's thread
    });
    // The line is not redrawn here; the note shows in the tooltip at the row's next refresh, at
    // the latest when the job ends.
    connect(m_client, &JobClient::notice, this, [this](const QString &text) {
        if (m_current >= 0)
            m_list.at(m_current).notes << text;
    });
    connect(m_client, &JobClient::ended, this, &BatchDialog::jobended);
    // 取消任务 in the window, or closing it, stops the batch too, even when
    // the video under way gets to its end first.
    connect(m_jobs, &JobRunner::cancelrequested, this, [this] {
        // A cancel of a job that is not the batch's, or a second cancel, changes nothing here.
        if (m_running && !m_stopping) {
            m_stopping = true;
            m_summary->setText(QStringLiteral("正在取消…"));
            updatecontrols();
        }
    });
    updatecontrols();
}

BatchDialog::~BatchDialog() = default;

// Creates every widget the other methods use, so it must run once, before any of them.
void BatchDialog::build()
{
    m_view = new QTreeWidget(this);
    m_view->setObjectName(QStringLiteral("batchList"));
    m_view->setColumnCount(2);
    m_view->setHeaderLabels({QStringLiteral("视频"), QStringLiteral("状态")});
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_view->header()->setStretchLastSection(false);
    m_view->header()->resizeSection(1, 220);
    connect(m_view, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { openvideo(m_view->indexOfTopLevelItem(item)); });
    connect(m_view, &QTreeWidget::itemSelectionChanged, this, &BatchDialog::updatecontrols);

    m_add = button(QStringLiteral("添加视频…"), QStringLiteral("batchAdd"), this);
    m_remove = button(QStringLiteral("移除"), QStringLiteral("batchRemove"), this);
    m_up = button(QStringLiteral("上移"), QStringLiteral("batchUp"), this);
    m_down = button(QStringLiteral("下移"), QStringLiteral("batchDown"), this);
    connect(m_add, &QPushButton::clicked, this, &BatchDialog::choosevideos);
    connect(m_remove, &QPushButton::clicked, this, &BatchDialog::removeselected);
    connect(m_up, &QPushButton::clicked, this, &BatchDialog::moveup);
    connect(m_down, &QPushButton::clicked, this, &BatchDialog::movedown);
    auto *listButtons = new QHBoxLayout;
    for (QPushButton *b : {m_add, m_remove, m_up, m_down})
        listButtons->addWidget(b);
    listButtons->addStretch();

    m_beside = new QRadioButton(QStringLiteral("保存在视频旁边"), this);
    m_beside->setObjectName(QStringLiteral("batchBeside"));
    // The two radio buttons share a parent, so Qt keeps them exclusive and outputfolder() needs to
    // ask only one of them.
    m_beside->setChecked(true);
    m_intoFolder = new QRadioButton(QStringLiteral("保存到文件夹："), this);
    m_intoFolder->setObjectName(QStringLiteral("batchIntoFolder"));
    m_folderText = new QLineEdit(this);
    m_folderText->setObjectName(QStringLiteral("batchFolder"));
    m_folderText->setReadOnly(true);
    m_chooseFolder = button(QStringLiteral("选择文件夹…"), QStringLiteral("batchChooseFolder"), this);
    connect(m_chooseFolder, &QPushButton::clicked, this, [this] {
        folderDialog(this, QStringLiteral("选择保存字幕的文件夹"), [this](const QString &folder) {
            if (!folder.isEmpty())
                setoutputfolder(folder);
        });
    });
    connect(m_intoFolder, &QRadioButton::toggled, this, &BatchDialog::updatecontrols);
    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("batchFormat"));
    // outputfor() reads the item's data, not its label, so the label can change freely but "srt"
    // and "ass" cannot.
    m_format->addItem(QStringLiteral("SRT 字幕 (.srt)"), QStringLiteral("srt"));
    m_format->addItem(QStringLiteral("ASS 字幕 (.ass)"), QStringLiteral("ass"));
    m_overwrite = new QCheckBox(QStringLiteral("覆盖已有的字幕文件"), this);
    m_overwrite->setObjectName(QStringLiteral("batchOverwrite"));
    auto *where = new QGridLayout;
    where->addWidget(m_beside, 0, 0);
    where->addWidget(m_intoFolder, 1, 0);
    where->addWidget(m_folderText, 1, 1);
    where->addWidget(m_chooseFolder, 1, 2);
    where->addWidget(new QLabel(QStringLiteral("格式："), this), 2, 0);
    where->addWidget(m_format, 2, 1);
    where->addWidget(m_overwrite, 3, 0, 1, 3);

    m_summary = new QLabel(QStringLiteral("添加视频，或把视频拖到这里"), this);
    m_summary->setObjectName(QStringLiteral("batchSummary"));
    m_summary->setWordWrap(true);

    m_start = button(QStringLiteral("全部生成"), QStringLiteral("batchStart"), this);
    m_cancel = button(QStringLiteral("取消"), QStringLiteral("batchCancel"), this);
    m_close = button(QStringLiteral("关闭"), QStringLiteral("batchClose"), this);
    connect(m_start, &QPushButton::clicked, this, &BatchDialog::startall);
    connect(m_cancel, &QPushButton::clicked, this, &BatchDialog::cancel);
    // Hiding leaves the object and a running batch alone; showbatch() brings the same list back.
    connect(m_close, &QPushButton::clicked, this, &QDialog::hide);
    auto *runButtons = new QHBoxLayout;
    runButtons->addStretch();
    for (QPushButton *b : {m_start, m_cancel, m_close})
        runButtons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(listButtons);
    layout->addLayout(where);
    layout->addWidget(m_summary);
    layout->addLayout(runButtons);
    resize(640, 420);
}

QStringList BatchDialog::states() const
{
    QStringList texts;
    for (const BatchItem &item : m_list.items())
        texts << batchstatetext(item);
    return texts;
}

void BatchDialog::showbatch()
{
    show();
    raise();
    activateWindow();
}

void BatchDialog::addvideos(const QStringList &paths)
{
    // The list is the run's while it runs.
    if (m_running || m_list.add(paths) == 0)
        return;
    refresh();
    m_summary->setText(QStringLiteral("共 %1 个视频").arg(m_list.size()));
}

void BatchDialog::choosevideos()
{
    if (m_running)
        return;
    // The answer may come after a run has started, which is why addvideos() checks m_running
    // again.
    filesDialog(this, QStringLiteral("添加视频"), videoFilter, [this](const QStringList &files) { addvideos(files); });
}

void BatchDialog::setoutputfolder(const QString &folder)
{
    // The path is made absolute and tidied, so "/a/b/../c" is kept as "/a/c" and the output paths
    // built from it do not depend on the working directory.
    m_folder = folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    m_folderText->setText(QDir::toNativeSeparators(m_folder));
    (m_folder.isEmpty() ? m_beside : m_intoFolder)->setChecked(true);
    updatecontrols();
}

QString BatchDialog::outputfolder() const
{
    // m_folder survives a switch to saving beside the video, so switching back finds the earlier
    // folder again.
    return m_intoFolder->isChecked() ? m_folder : QString();
}

void BatchDialog::removeselected()
{
    if (m_running)
        return;
    m_list.remove(selectedrows());
    refresh();
    m_view->clearSelection();
}

void BatchDialog::moveup()
{
    if (m_running)
        return;
    // move() gives back the rows where the videos now stand, so the selection follows them and the
    // button can be pressed repeatedly.
    const QList<int> rows = m_list.move(selectedrows(), -1);
    refresh();
    select(rows);
}

void BatchDialog::movedown()
{
    if (m_running)
        return;
    const QList<int> rows = m_list.move(selectedrows(), +1);
    refresh();
    select(rows);
}

QList<int> BatchDialog::selectedrows() const
{
    QList<int> rows;
    for (QTreeWidgetItem *item : m_view->selectedItems())
        rows << m_view->indexOfTopLevelItem(item);
    // selectedItems() promises no order, so the rows are sorted from top to bottom for the list's
    // remove and move.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void BatchDialog::select(const QList<int> &rows)
{
    m_view->clearSelection();
    for (int row : rows)
        if (QTreeWidgetItem *item = m_view->topLevelItem(row))
            item->setSelected(true);
    // Setting the current item would normally replace the selection with that one line; NoUpdate
    // moves only the keyboard position.
    if (!rows.isEmpty())
        m_view->setCurrentItem(m_view->topLevelItem(rows.first()), 0, QItemSelectionModel::NoUpdate);
}

void BatchDialog::refresh()
{
    // Selection signals are held back while lines and list disagree in number. updatecontrols() at
    // the end makes up for the ones missed.
    const QSignalBlocker quiet(m_view);
    // Only the surplus or shortfall is deleted or created at the bottom, then each line is filled
    // from the list. With five lines and three videos, the last two lines go.
    while (m_view->topLevelItemCount() > m_list.size())
        delete m_view->takeTopLevelItem(m_view->topLevelItemCount() - 1);
    while (m_view->topLevelItemCount() < m_list.size())
        m_view->addTopLevelItem(new QTreeWidgetItem);
    for (int row = 0; row < m_list.size(); ++row)
        refreshrow(row);
    updatecontrols();
}

void BatchDialog::refreshrow(int row)
{
    QTreeWidgetItem *line = m_view->topLevelItem(row);
    if (line == nullptr)
        return;
    const BatchItem &item = m_list.at(row);
    const QString text = batchstatetext(item);
    line->setText(0, QFileInfo(item.video).fileName());
    line->setToolTip(0, QDir::toNativeSeparators(item.video));
    QStringList tip;
    if (!item.output.isEmpty())
        tip << QDir::toNativeSeparators(item.output);
    tip << item.notes;
    if (item.state == BatchItem::State::Done)
        tip << QStringLiteral("双击在主窗口中打开");
    line->setToolTip(1, tip.join(QLatin1Char('\n')));
    // The signal follows a change of the text shown on this line, not of the video's state. A new
    // line starts out empty, so its first text is announced too, and so is one that moves here
    // from another row.
    if (line->text(1) != text) {
        line->setText(1, text);
        emit statechanged(row, text);
    }
}

// Derives each button's state from m_running, m_stopping, the selection and the list size. Call it
// after changing any of these; nothing else sets them.
void BatchDialog::updatecontrols()
{
    const bool idle = !m_running;
    const bool chosen = !m_view->selectedItems().isEmpty();
    m_add->setEnabled(idle);
    m_remove->setEnabled(idle && chosen);
    m_up->setEnabled(idle && chosen);
    m_down->setEnabled(idle && chosen);
    m_beside->setEnabled(idle);
    m_intoFolder->setEnabled(idle);
    m_chooseFolder->setEnabled(idle);
    m_format->setEnabled(idle);
    m_overwrite->setEnabled(idle);
    m_start->setEnabled(idle && m_list.size() > 0);
    m_cancel->setEnabled(m_running && !m_stopping);
}

QString BatchDialog::outputfor(const QString &video) const
{
    const bool ass = m_format->currentData().toString() == QLatin1String("ass");
    // Exactly one of the two format flags is true, so the first path is the one wanted. value(0)
    // yields an empty string rather than failing if there is none.
    const GeneratedFiles files = generatedfiles(video, outputfolder(), !ass, ass);
    return files.all().value(0);
}

// The checks come before anything is changed, so a refused start leaves the states and results of
// the last run on show.
void BatchDialog::startall()
{
    if (m_running)
        return;
    if (m_list.size() == 0) {
        m_summary->setText(QStringLiteral("请先添加视频"));
        return;
    }
    if (m_intoFolder->isChecked() && m_folder.isEmpty()) {
        m_summary->setText(QStringLiteral("请先选择保存字幕的文件夹"));
        return;
    }
    // One job at a time: the window's own job finishes first.
    if (m_jobs->running()) {
        m_summary->setText(QStringLiteral("另一个任务正在运行，请等它结束后再批量生成"));
        return;
    }
    // Taken once for the whole run: later changes to the window's controls do not reach videos
    // still waiting.
    m_snapshot = m_controls(false);
    m_list.resetall();
    // Paths are settled for all rows up front, because runnext() compares each with those of
    // earlier rows.
    for (int row = 0; row < m_list.size(); ++row)
        m_list.at(row).output = outputfor(m_list.at(row).video);
    m_running = true;
    m_stopping = false;
    m_current = -1;
    // Runs after m_running is set, so the editing buttons are already off when the first job
    // starts.
    refresh();
    runnext();
}

// Starts the next video that has work to do, or ends the run. Everything
// between two jobs happens here at once, so the window never sees the
// runner idle in the middle of a batch.
void BatchDialog::runnext()
{
    // startall() leaves m_current at -1, so the first search begins at row 0; after the job of row
    // 2 it begins at row 3.
    const int from = m_current + 1;
    m_current = -1;
    // The box is disabled during a run, so each call reads the same value.
    const bool overwrite = m_overwrite->isChecked();
    for (int row = from; row < m_list.size(); ++row) {
        BatchItem &item = m_list.at(row);
        // Two videos of one name into one folder: the later one never
        // replaces what the earlier one wrote.
        for (int earlier = 0; earlier < row; ++earlier) {
            // This holds whatever became of the earlier video and even with overwriting on. For
            // /a/x.mp4 and /b/x.mkv saved into one folder as SRT, both would write x.srt, so the
            // second fails.
            if (m_list.at(earlier).output == item.output) {
                item.state = BatchItem::State::Failed;
                item.reason = QStringLiteral("与 %1 写同一个文件 %2")
                                  .arg(QFileInfo(m_list.at(earlier).video).fileName(),
                                       QDir::toNativeSeparators(item.output));
                break;
            }
        }
        // The break above leaves only the inner loop, so the state carries the result out to here.
        if (item.state == BatchItem::State::Failed) {
            refreshrow(row);
            continue;
        }
        // Checked before the job starts, so no generation is spent on a file that could not be
        // written. An existing file counts as skipped, and other faults as failed.
        if (const OutputFault fault = checkbatchoutput(item.video, item.output, overwrite)) {
            if (fault.kind == OutputFault::Kind::Exists) {
                item.state = BatchItem::State::Skipped;
            } else {
                item.state = BatchItem::State::Failed;
                item.reason = batchoutputfault(fault);
            }
            refreshrow(row);
            continue;
        }
        // Each job gets its own copy with only the file name changed, so m_snapshot stays as it
        // was taken.
        ControlSnapshot snapshot = m_snapshot;
        snapshot.filename = QDir::toNativeSeparators(item.video);
        const BatchTarget target{item.output, overwrite, burninstyle(m_snapshot)};
        QString why;
        if (!m_jobs->start(QStringLiteral("batch generation"), batchgeneration(m_generation, target), snapshot, &why,
                           m_client)) {
            // An empty reason means the runner is busy, which would stop the following rows as
            // well, so the whole run ends. With a reason, only this video fails and the search
            // goes on.
            if (why.isEmpty()) {
                endrun(QStringLiteral("另一个任务正在运行，批量生成已停止"));
                return;
            }
            item.state = BatchItem::State::Failed;
            item.reason = QStringLiteral("无法启动线程：%1").arg(why);
            refreshrow(row);
            continue;
        }
        // Set only once the job has started, so a failed start leaves no current row.
        m_current = row;
        item.state = BatchItem::State::Running;
        item.percent = 0;
        refreshrow(row);
        m_summary->setText(QStringLiteral("正在生成第 %1 个，共 %2 个").arg(row + 1).arg(m_list.size()));
        return;
    }
    endrun(QString());
}

// Settles the current row in a fixed order: cancelled first, then an error, then whether rows
// came. An empty `kind` means that the job ended without an error.
void BatchDialog::jobended(const QString &kind, const QString &message, bool cancelled)
{
    if (m_current < 0)
        return;
    BatchItem &item = m_list.at(m_current);
    if (cancelled) {
        item.state = BatchItem::State::Cancelled;
    } else if (!kind.isEmpty()) {
        item.state = BatchItem::State::Failed;
        item.reason = message;
    } else if (!item.rows.isEmpty()) {
        item.state = BatchItem::State::Done;
    } else {
        item.state = BatchItem::State::NoSpeech;
    }
    refreshrow(m_current);
    // A cancel from anywhere (取消, the window's 取消任务, closing the
    // window) ends the batch here.
    if (cancelled || m_stopping) {
        // If 取消 came just as the video finished, its row still says Done, but m_stopping keeps the
        // next one from starting.
        endrun(QStringLiteral("已取消"));
        return;
    }
    runnext();
}

void BatchDialog::endrun(const QString &summary)
{
    m_running = false;
    m_stopping = false;
    m_current = -1;
    int done = 0;
    int skipped = 0;
    int failed = 0;
    for (const BatchItem &item : m_list.items()) {
        // Videos without speech count as done, while cancelled and untried ones are in no count.
        // Two done, one without speech, one skipped and one failed give 3, 1 and 1.
        done += item.state == BatchItem::State::Done || item.state == BatchItem::State::NoSpeech;
        skipped += item.state == BatchItem::State::Skipped;
        failed += item.state == BatchItem::State::Failed;
    }
    const QString counts = QStringLiteral("完成 %1 个，跳过 %2 个，失败 %3 个").arg(done).arg(skipped).arg(failed);
    m_summary->setText(summary.isEmpty() ? counts : summary + QStringLiteral("：") + counts);
    // The flags and buttons are back to idle before the signal, so a receiver may start a new run
    // from it.
    updatecontrols();
    emit batchended();
}

void BatchDialog::cancel()
{
    // Without a run of its own, the batch must not cancel a job the window has started.
    if (!m_running || m_stopping)
        return;
    m_jobs->cancel(); // says cancelrequested, which marks the batch as stopping
}

void BatchDialog::openvideo(int row)
{
    if (row < 0 || row >= m_list.size() || m_list.at(row).state != BatchItem::State::Done)
        return;
    // Copies are taken because the question about unsaved edits may be answered later, when the
    // list may have been reordered or cleared.
    const QString video = m_list.at(row).video;
    const SubtitleRows rows = m_list.at(row).rows;
    // Asked before the discard question, so the user is not made to give up edits for a load that
    // is refused.
    if (!m_table->allowedit())
        return;
    const auto open = [this, video, rows] {
        // The rows are in the file the batch wrote.
        m_table->load(rows, false, true);
        m_choosevideo(video);
        if (QWidget *window = parentWidget()) {
            window->raise();
            window->activateWindow();
        }
    };
    // Only unsaved edits bring up the question; `open` then goes to the keeper, to run if the user
    // agrees.
    if (m_table->edited())
        m_keeper->askbeforediscarding(open);
    else
        open();
}

void BatchDialog::dragEnterEvent(QDragEnterEvent *event)
{
    // Uses the same filter as the drop, so the cursor does not promise a drop that would add
    // nothing.
    if (!m_running && !droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void BatchDialog::dropEvent(QDropEvent *event)
{
    const QStringList files = droppedFiles(event->mimeData());
    // Tested again, since a run can start between the drag entering and the drop.
    if (m_running || files.isEmpty())
        return;
    addvideos(files);
    event->acceptProposedAction();
}
