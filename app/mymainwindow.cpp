/*
 * Builds the main window, wires its collaborators together and runs the generation, burn-in and
 * mux jobs from its controls. Everything that needs the state of the controls calls snapshot(),
 * which reads the widgets, the plain fields and, on request, the table's rows at that moment.
 * startjob() hands such a snapshot to the job runner; progress and rows come back through queued
 * signals to callback1() and filltable(), and jobended() closes the run. A generation locks the
 * table and keeps its old rows from startjob() until jobended(), so those two must stay matched.
 */
#include "mymainwindow.h"

#include "actionstates.h"
#include "batchdialog.h"
#include "closeguard.h"
#include "findreplace.h"
#include "fontlist.h"
#include "jobrunner.h"
#include "jobwiring.h"
#include "morestyles.h"
#include "mylabel.h"
#include "noticebar.h"
#include "jobnotices.h"
#include "previewplayer.h"
#include "previewplacement.h"
#include "previewsession.h"
#include "readingsetup.h"
#include "rowcorrections.h"
#include "rowtools.h"
#include "settingskeeper.h"
#include "sharedsettings.h"
#include "shortcutsdialog.h"
#include "subtitletable.h"
#include "tablekeeper.h"
#include "transcoder.h"
#include "toolstrip.h"
#include "windowactions.h"
#include "workspace.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTimer>
#include <cstdio>

// Delegates with a mux body made from these settings, which holds a transcoder shared with no
// other body passed here.
MyMainWindow::MyMainWindow(const AppSettings &settings, JobBody generation, JobBody burnin, QWidget *parent)
    : MyMainWindow(settings, std::move(generation), std::move(burnin),
                   muxbody(settings, std::make_shared<Transcoder>()), parent)
{
}

// Wraps the settings in a store that only this window is given. The job bodies were made before it
// existed, so they do not follow changes made through it.
MyMainWindow::MyMainWindow(const AppSettings &settings, JobBody generation, JobBody burnin, JobBody mux,
                           QWidget *parent)
    : MyMainWindow(std::make_shared<SharedSettings>(settings), std::move(generation), std::move(burnin),
                   std::move(mux), parent)
{
}

// Does the real construction for all three forms. The font folder and home page address are copied
// here once, so a later change in the store does not reach them while the window lives.
MyMainWindow::MyMainWindow(std::shared_ptr<SharedSettings> store, JobBody generation, JobBody burnin, JobBody mux,
                           QWidget *parent)
    : QMainWindow(parent)
    , m_fontDirectory(store->current().font_directory)
    , m_homePageUrl(store->current().home_page_url)
    , m_generation(std::move(generation))
    , m_burnin(std::move(burnin))
    , m_mux(std::move(mux))
{
    // A copy, so that the whole construction works from one set of values.
    const AppSettings settings = store->current();
    // Queued signals carry their arguments as registered metatypes. rowsready is connected as
    // queued below, so its row type has to be known before the first one is sent.
    qRegisterMetaType<SubtitleRow>("SubtitleRow");
    qRegisterMetaType<SubtitleRows>("SubtitleRows");

    // Both functions are public members that can be replaced after construction. The code here
    // calls them through the member each time, so a replacement takes effect at once.
    launcher = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    fileDialog = [](QWidget *parent, const QString &caption, const QString &directory, const QString &filter) {
        return QFileDialog::getOpenFileName(parent, caption, directory, filter);
    };

    label = new myLabel(); // the grid takes it in
    setupUi(this);
    insideui();

    // Collaborators are given this function instead of a snapshot, so each call sees the controls
    // as they stand then. It captures the window, which therefore has to outlive them.
    const auto controls = [this](bool withRows) { return snapshot(withRows); };
    const WindowActions actions = WindowActions::create(this, tableWidget, progressBar);
    m_notices = std::make_unique<NoticeBar>(progressBar);
    m_styles = std::make_unique<MoreStyles>(this, m_notices.get(), settings.look,
                                            settings.source_file.isEmpty() ? Settings::filePath() : settings.source_file);
    m_table = std::make_unique<SubtitleTable>(tableWidget);
    tableWidget->setColumnWidth(2, 705);
    m_keeper = std::make_unique<TableKeeper>(m_table.get(), m_notices.get(), this, controls);
    m_jobs = std::make_unique<JobRunner>();
    m_preview = std::make_unique<PreviewSession>(this, m_table.get(), m_notices.get(), controls, actions);
    m_find = std::make_unique<FindReplace>(m_table.get(), m_notices.get(), this);
    m_corrections = std::make_unique<RowCorrections>(m_table.get(), m_notices.get(), this);
    m_closeGuard = std::make_unique<CloseGuard>(this, m_jobs.get(), m_table.get(), m_keeper.get());
    m_table->model()->setlimits(readinglimits(settings));
    // The playhead while the 字幕预览 window plays, for 拆分行: the last one
    // the session told, while its player runs.
    auto playhead = std::make_shared<std::optional<double>>();
    // Both lambdas share one optional through the shared_ptr. It starts empty, so until the first
    // position is told there is no playhead even with the player running.
    connect(m_preview.get(), &PreviewSession::playheadmoved, this, [playhead](double seconds) { *playhead = seconds; });
    // A stopped player hides the last position without clearing it: after 12.5 was told, the
    // result is 12.5 while the player is active and nullopt once it is not.
    const RowTools::Playhead playheadNow = [player = m_preview->player(), playhead]() -> std::optional<double> {
        return player->active() ? *playhead : std::nullopt;
    };
    m_rows = std::make_unique<RowTools>(m_table.get(), m_notices.get(), linerules(settings).punctuation, playheadNow);
    m_batch = std::make_unique<BatchDialog>(m_jobs.get(), m_generation, controls, m_table.get(), m_keeper.get(),
                                            [this](const QString &video) { choosevideo(video); }, this);
    // Plain pointers into the unique_ptrs, so the context owns nothing. The settings and help
    // entries are filled in further down, as those objects are made later; both are set before the
    // actions are connected.
    m_context = WindowContext{m_table.get(), m_keeper.get(), m_jobs.get(), m_notices.get(), m_preview.get(), m_preview->player(),
                              m_find.get(), m_corrections.get(), m_styles.get(), m_rows.get(), m_batch.get()};
    m_settings = std::make_unique<SettingsKeeper>(this, store, m_notices.get());
    m_context.settings = m_settings.get();
    // What the window itself reads of the settings follows 设置 at once;
    // the jobs read the store as each starts.
    connect(m_settings.get(), &SettingsKeeper::changed, this, [this](const AppSettings &changed) {
        m_table->model()->setlimits(readinglimits(changed));
        m_rows->setpunctuation(linerules(changed).punctuation);
        // Compared first, so that a settings change that leaves the look alone does not touch the
        // styles.
        if (!(changed.look == m_styles->look()))
            m_styles->takelook(changed.look);
    });
    m_help = std::make_unique<ShortcutsHelp>(this, tableWidget, [this](const QUrl &url) { return launcher(url); });
    m_context.help = m_help.get();
    actions.connectto(m_context);
    connect(actions.mux, &QAction::triggered, this, &MyMainWindow::muxing);
    // The test for a chosen video asks for a snapshot without rows, which spares copying the table
    // on each refresh.
    m_states = windowactionstates(this, m_context, [controls] { return !controls(false).filename.isEmpty(); });
    m_toolStrip = std::make_unique<ToolStrip>(this, gridLayoutWidget, gridLayout);
    // Kept beside the settings file the window was started with (none for
    // settings made up in memory).
    const QString settingsFile = !settings.source_file.isEmpty() ? settings.source_file : qEnvironmentVariable("ORVENDEL_SETTINGS");
    m_placement = std::make_unique<PreviewPlacement>(PreviewPlacement::filebeside(settingsFile), this);
    watchstyle();
    if (!settings.warnings.isEmpty()) {
        // Fitted to the bar once the window is laid out.
        const QString detail = settings.warnings.join(QLatin1Char('\n'));
        QTimer::singleShot(0, this, [this, detail] { m_notices->setnotice(QStringLiteral("设置文件中有程序不认识的键"), detail); });
    }
    m_keeper->checkrecovery();
    if (settings.created && settings.asr_credentials.isEmpty()) {
        // A first start: the keys are what a new user lacks.
        QTimer::singleShot(0, this, [this] {
            // This runs from the event loop after construction. If the bar has a tooltip by then,
            // the offer gives way to it.
            if (progressBar->toolTip().isEmpty())
                offersettings(QStringLiteral("未配置语音识别：生成的字幕文本将留空"));
        });
    }

    filename = QString();
    zijianju = 0;
    zitisize = 15;

    // Queued even from the GUI thread, so values arrive in the order sent.
    connect(this, &MyMainWindow::_signal1, this, &MyMainWindow::callback1, Qt::QueuedConnection);
    connect(this, &MyMainWindow::rowsready, this, &MyMainWindow::filltable, Qt::QueuedConnection);
    connect(m_jobs.get(), &JobRunner::progress, this, &MyMainWindow::_signal1);
    connect(m_jobs.get(), &JobRunner::rowsready, this, &MyMainWindow::rowsready);
    // The message for missing recognition settings is picked out by its exact text and becomes an
    // offer that can be clicked; other messages are shown as they come.
    connect(m_jobs.get(), &JobRunner::notice, this, [this](const QString &message) {
            if (message == notconfigurednotice())
                offersettings(message);
            else
                m_notices->shownotice(message);
        },
            Qt::QueuedConnection);
    connect(m_jobs.get(), &JobRunner::status, this, [this](const QString &text) { m_notices->showstatus(text); });
    // Slots run in the order they were connected, so the window has put back or unlocked the table
    // before the preview hears that the job ended.
    connect(m_jobs.get(), &JobRunner::ended, this, &MyMainWindow::jobended);
    connect(m_jobs.get(), &JobRunner::ended, m_preview.get(), &PreviewSession::jobended);
    connect(m_table.get(), &SubtitleTable::refused, this, [this](const QString &why) { m_notices->shownotice(why); });
    connect(m_jobs.get(), &JobRunner::runningchanged, this, [this](bool running) { setJobButtonsEnabled(!running); });
}

MyMainWindow::~MyMainWindow()
{
    // No job may send through a window that is gone.
    waitForJobs();
    // Done in the destructor's body because the keeper and the table are members and are still
    // alive here. It follows the wait, so no job is running when pending work is kept.
    m_keeper->keeppending();
    // The widgets go after the collaborators; what they send on their way
    // out reaches nobody.
    disconnect(tableWidget, nullptr, m_table.get(), nullptr);
}

// The bar gets a fixed short text, while the reason passed in goes into the detail with a line on
// what to fill in.
void MyMainWindow::offersettings(const QString &why)
{
    m_notices->setoffer(QStringLiteral("未配置语音识别，字幕文本留空：点此打开设置"),
                        why + QStringLiteral("\n点击进度条打开设置，填写识别服务的地址和密钥"),
                        [this] { m_settings->opensettings(); });
}

// Connects the controls whose values snapshot() puts into the style. A new style control has to be
// added both here and there, or the preview will not follow it. The preview and the styles must
// exist before this is called.
void MyMainWindow::watchstyle()
{
    for (QComboBox *box : {comboBox_1, comboBox_2, comboBox_3, comboBox_4})
        connect(box, &QComboBox::currentTextChanged, m_preview.get(), &PreviewSession::stylechanged);
    for (QSlider *slider : {horizontalSlider, horizontalSlider_1})
        connect(slider, &QSlider::valueChanged, m_preview.get(), &PreviewSession::stylechanged);
    connect(m_styles.get(), &MoreStyles::changed, m_preview.get(), &PreviewSession::stylechanged);
}

void MyMainWindow::insideui()
{
    // The table's header (its texts and font) comes with the rows' model.
    QStringList entries;
    try {
        entries = FontList::folderEntries(m_fontDirectory);
    } catch (const FontFolderError &error) {
        // The list stays at "Arial" alone.
        std::fprintf(stderr, "font list: %s\n", error.what());
    }
    // Runs after a failed folder read too, with an empty entry list. translate() gives back the
    // name itself when there is no translation for it.
    for (const QString &font : FontList::fromEntries(entries))
        comboBox_1->addItem(QCoreApplication::translate("Form", font.toUtf8().constData()));
    comboBox_1->setCurrentIndex(0);
}

void MyMainWindow::queryok()
{
    const QString chosen = fileDialog(this, QStringLiteral("选择文件"), QStringLiteral("./"),
                                      QStringLiteral("mp4文件 (*.mp4);;MP4文件 (*MP4);;全部文件 (*)"));
    if (chosen.isEmpty())
        return; // cancelled: the previous choice stays
    choosevideo(chosen);
}

// Used by the file dialog and by the batch dialog. The field is set first because the action
// states and the preview read the video's name through snapshot(); refreshing them earlier would
// show the old one.
void MyMainWindow::choosevideo(const QString &path)
{
    filename = QDir::toNativeSeparators(path);
    filedir->setText(filename);
    m_states->refresh();
    // An open 字幕预览 window shows the new video at once, its sound too.
    m_preview->videochanged();
}

void MyMainWindow::openpath()
{
    const QString folder = Workspace::newVideoName();
    // Makes missing parent folders too and succeeds when the folder is already there, so the
    // desktop has something to open.
    QDir().mkpath(folder);
    launcher(QUrl::fromLocalFile(folder));
}

void MyMainWindow::open_url()
{
    // Only a web address goes to the desktop: the setting must not become a
    // way to launch local files or other handlers.
    const QUrl url(m_homePageUrl, QUrl::StrictMode);
    // An address without a scheme gives an empty string here and is refused below, just as a
    // "file" one is.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        std::fprintf(stderr, "home_page_url is not an http or https address: %s\n", qUtf8Printable(m_homePageUrl));
        return;
    }
    launcher(url);
}

// snapshot() reads the field and not the slider, so a moved slider counts only once this has run.
// At 3 the label reads "选择字间距：3".
void MyMainWindow::slidedata()
{
    zijianju = horizontalSlider->value();
    label_20->setText(QStringLiteral("选择字间距：%1").arg(zijianju));
}

void MyMainWindow::slidedata_1()
{
    zitisize = horizontalSlider_1->value();
    label_21->setText(QStringLiteral("选择字体大小：%1").arg(zitisize));
}

// Passes true so that the job gets the table's rows, edits included, as they stand at the start.
void MyMainWindow::starting()
{
    startjob(QStringLiteral("burn-in"), m_burnin, true);
}

void MyMainWindow::muxing()
{
    startjob(QStringLiteral("mux"), m_mux, true);
}

// While a job runs the question is skipped, since startjob() would turn the request down anyway.
void MyMainWindow::starting1()
{
    // New rows replace the table: edits that were never exported are asked about.
    if (m_table->edited() && !m_jobs->running()) {
        // The generation starts from the callback, so nothing may follow here that counts on the
        // job being under way.
        m_keeper->askbeforediscarding([this] { startjob(QStringLiteral("generation"), m_generation, false); });
        return;
    }
    startjob(QStringLiteral("generation"), m_generation, false);
}

// Progress arrives as text: "42" moves the bar to 42, while an empty or non-numeric message fails
// the conversion and is ignored.
void MyMainWindow::callback1(QString msg)
{
    bool ok = false;
    const int value = msg.toInt(&ok);
    if (ok)
        progressBar->setValue(value); // a value outside 0..100 leaves the bar as it is
}

// The rows go in first, so that what is told about marks concerns the new rows.
void MyMainWindow::filltable(SubtitleRows rows)
{
    m_table->fill(rows);
    m_rows->tellmarks();
}

ControlSnapshot MyMainWindow::snapshot(bool withRows) const
{
    ControlSnapshot s;
    s.filename = filename;
    s.zijianju = zijianju;
    s.zitisize = zitisize;
    s.fontx = comboBox_1->currentText();
    s.ifkaraok = comboBox_2->currentText();
    s.pricolor0 = comboBox_3->currentText();
    s.alignment0 = comboBox_4->currentText();
    s.look = m_styles->look();
    // Without the flag rowlist stays as a new snapshot has it, which is enough for callers that
    // need only the video's name or the style.
    if (withRows)
        s.rowlist = m_table->completeRows();
    return s;
}

// `withRows` also tells the kinds of job apart: false means a generation, which will replace the
// table, so the old rows are kept and editing is locked. A job that only reads the rows leaves the
// table open.
void MyMainWindow::startjob(const QString &jobName, const JobBody &body, bool withRows)
{
    if (m_jobs->running())
        return; // one job at a time; the buttons are disabled meanwhile
    // Taken on the caller's thread before the job starts. The job works from this copy, so
    // controls changed later do not affect it.
    ControlSnapshot jobSnapshot = snapshot(withRows);
    m_notices->clearnotice();
    if (!withRows) {
        m_table->keepbefore(); // a cancelled generation puts them back
        // Its rows will replace the table: an edit made meanwhile would be lost.
        m_table->setlocked(true, QStringLiteral("正在生成字幕，表格在任务结束后才能修改"));
    }
    QString why;
    if (!m_jobs->start(jobName, body, std::move(jobSnapshot), &why)) {
        // No job began, so the lock set above has to be undone here. For a job that never locked
        // the table this changes nothing of its own doing.
        m_table->setlocked(false);
        m_notices->setnotice(QStringLiteral("任务失败：无法启动线程"), why);
    }
}

// Cancelling is tested first, so a cancelled job is not reported as failed even if it also gives a
// kind. An empty kind without cancelling means success and sets no notice.
void MyMainWindow::jobended(const QString &kind, const QString &message, bool cancelled)
{
    m_notices->endstatus();
    if (cancelled) {
        // Has to come before forgetbefore() below, which drops the rows this puts back.
        m_table->putbackbefore();
        m_notices->setnotice(QStringLiteral("已取消"), QStringLiteral("已取消"));
    } else if (!kind.isEmpty()) {
        // The bar shows the message alone and the detail adds the kind. Both values go into one
        // arg() call, so a "%2" inside the kind is not taken for a placeholder.
        m_notices->setnotice(QStringLiteral("任务失败：%1").arg(message), QStringLiteral("任务失败：%1: %2").arg(kind, message));
    }
    m_table->forgetbefore();
    m_table->setlocked(false);
}

void MyMainWindow::setJobButtonsEnabled(bool enabled)
{
    pushButton_3->setEnabled(enabled);
    pushButton_4->setEnabled(enabled);
    // The mux action is not a member, so it is looked up by object name; if the name changes, the
    // action is skipped without a word and stays usable during a job.
    if (QAction *mux = findChild<QAction *>(QStringLiteral("actionMux")))
        mux->setEnabled(enabled);
}

void MyMainWindow::waitForJobs() { m_jobs->waitForJobs(); }
// This slot and those below pass the call straight to the collaborator that does the work, so a
// rule about when it may run belongs there.
void MyMainWindow::importsubtitles() { m_keeper->importsubtitles(); }
void MyMainWindow::exportsubtitles() { m_keeper->exportsubtitles(); }
void MyMainWindow::insertrow() { m_table->insertrow(); }
void MyMainWindow::deleterows() { m_table->deleterows(); }
void MyMainWindow::canceljob() { m_jobs->cancel(); }
void MyMainWindow::previewsubtitles() { m_preview->previewsubtitles(); }
