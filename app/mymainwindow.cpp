#include "mymainwindow.h"

#include "fontlist.h"
#include "jobthread.h"
#include "mylabel.h"
#include "workspace.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>
#include <system_error>

namespace {

const char *const kDefaultFormat = "%p%";
constexpr int kNoticeLength = 60;

// QProgressBar substitutes %p, %v and %m anywhere in its format; a zero-width
// space after each % keeps a message's own percent signs literal.
QString literalForFormat(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('%'), QStringLiteral("%\u200B"));
    return out;
}

// One line that fits the bar beside its percentage: a longer text would
// wrap and be clipped.
QString shortened(const QString &text, const QProgressBar *bar)
{
    QString line = text.simplified();
    if (line.size() > kNoticeLength)
        line = line.left(kNoticeLength - 1) + QChar(0x2026);
    const QFontMetrics metrics = bar->fontMetrics();
    const int room = bar->width() - metrics.horizontalAdvance(QStringLiteral("100%  ")) - metrics.height();
    return metrics.elidedText(line, Qt::ElideRight, std::max(room, 0));
}

} // namespace

MyMainWindow::MyMainWindow(const AppSettings &settings, JobBody generation, JobBody burnin, QWidget *parent)
    : QMainWindow(parent)
    , m_fontDirectory(settings.font_directory)
    , m_homePageUrl(settings.home_page_url)
    , m_generation(std::move(generation))
    , m_burnin(std::move(burnin))
{
    qRegisterMetaType<SubtitleRow>("SubtitleRow");
    qRegisterMetaType<SubtitleRows>("SubtitleRows");

    launcher = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    fileDialog = [](QWidget *parent, const QString &caption, const QString &directory, const QString &filter) {
        return QFileDialog::getOpenFileName(parent, caption, directory, filter);
    };

    label = new myLabel(); // the grid takes it in
    setupUi(this);
    insideui();
    createactions();
    watchtable();
    guardclose();
    checkrecovery();
    filename = QString();
    zijianju = 0;
    zitisize = 15;

    // Queued even from the GUI thread, so values arrive in the order sent.
    connect(this, &MyMainWindow::_signal1, this, &MyMainWindow::callback1, Qt::QueuedConnection);
    connect(this, &MyMainWindow::rowsready, this, &MyMainWindow::filltable, Qt::QueuedConnection);
    connect(this, &MyMainWindow::noticeposted, this, &MyMainWindow::shownotice, Qt::QueuedConnection);
    connect(this, &MyMainWindow::jobended, this, &MyMainWindow::finishjob, Qt::QueuedConnection);
    connect(&m_mailbox, &JobMailbox::arrived, this, &MyMainWindow::drainjobs, Qt::QueuedConnection);
}

MyMainWindow::~MyMainWindow()
{
    // No job may send through a window that is gone.
    waitForJobs();
    if (m_autosave.isActive())
        keeptable();
    // The widgets go after this body; what they send on their way out must
    // not reach a window that is half gone.
    disconnect(tableWidget, nullptr, this, nullptr);
    m_autosave.stop();
}

void MyMainWindow::insideui()
{
    tableWidget->setHorizontalHeaderLabels(
        {QStringLiteral("开始时间"), QStringLiteral("结束时间"), QStringLiteral("字幕文本")});
    QFont headerFont;
    headerFont.setFamily(QStringLiteral("song"));
    headerFont.setPointSize(8);
    headerFont.setBold(true);
    for (int column = 0; column < 3; ++column) {
        QTableWidgetItem *item = tableWidget->horizontalHeaderItem(column);
        item->setFont(headerFont);
        item->setForeground(QBrush(QColor(0, 0, 0)));
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    }

    QStringList entries;
    try {
        entries = FontList::folderEntries(m_fontDirectory);
    } catch (const FontFolderError &error) {
        // The list stays at "Arial" alone.
        std::fprintf(stderr, "font list: %s\n", error.what());
    }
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

void MyMainWindow::choosevideo(const QString &path)
{
    filename = QDir::toNativeSeparators(path);
    filedir->setText(filename);
}

void MyMainWindow::openpath()
{
    const QString folder = Workspace::newVideoName();
    QDir().mkpath(folder);
    launcher(QUrl::fromLocalFile(folder));
}

void MyMainWindow::open_url()
{
    // Only a web address goes to the desktop: the setting must not become a
    // way to launch local files or other handlers.
    const QUrl url(m_homePageUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        std::fprintf(stderr, "home_page_url is not an http or https address: %s\n", qUtf8Printable(m_homePageUrl));
        return;
    }
    launcher(url);
}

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

void MyMainWindow::starting()
{
    startjob(QStringLiteral("burn-in"), m_burnin, true);
}

void MyMainWindow::starting1()
{
    // New rows replace the table: edits that were never exported are asked about.
    if (m_edited && !m_jobRunning) {
        askbeforediscarding([this] { startjob(QStringLiteral("generation"), m_generation, false); });
        return;
    }
    startjob(QStringLiteral("generation"), m_generation, false);
}

void MyMainWindow::callback1(QString msg)
{
    bool ok = false;
    const int value = msg.toInt(&ok);
    if (ok)
        progressBar->setValue(value); // a value outside 0..100 leaves the bar as it is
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
    if (!withRows)
        return s;
    for (int row = 0; row < tableWidget->rowCount(); ++row) {
        const QTableWidgetItem *text = tableWidget->item(row, 2);
        const QTableWidgetItem *start = tableWidget->item(row, 0);
        const QTableWidgetItem *end = tableWidget->item(row, 1);
        if (text == nullptr || start == nullptr || end == nullptr)
            continue;
        s.rowlist.append(SubtitleRow{start->text(), end->text(), text->text()});
    }
    return s;
}

JobOutlet MyMainWindow::makeOutlet()
{
    // The mailbox outlives every job thread: they are joined before the
    // window, which owns it, goes.
    JobMailbox *box = &m_mailbox;
    JobOutlet outlet;
    outlet.signal1 = [box](const QString &percent) { box->post(JobMessage::progress(percent)); };
    outlet.rowsready = [box](const SubtitleRows &rows) { box->post(JobMessage::rowsof(rows)); };
    outlet.notice = [box](const QString &message) { box->post(JobMessage::notice(message)); };
    outlet.status = [box](const QString &text) { box->post(JobMessage::status(text)); };
    return outlet;
}

// The job's messages become the window's signals here, on the GUI thread,
// in the order the job sent them.
void MyMainWindow::drainjobs()
{
    for (const JobMessage &message : m_mailbox.take()) {
        switch (message.kind) {
        case JobMessage::Kind::Progress:
            emit _signal1(message.text);
            break;
        case JobMessage::Kind::Rows:
            emit rowsready(message.rows);
            break;
        case JobMessage::Kind::Notice:
            emit noticeposted(message.text);
            break;
        case JobMessage::Kind::Status:
            showstatus(message.text);
            break;
        case JobMessage::Kind::Ended:
            if (message.cancelled)
                m_cancelledJobs.insert(message.job);
            emit jobended(message.job, message.failure, message.text);
            break;
        }
    }
}

void MyMainWindow::startjob(const QString &jobName, const JobBody &body, bool withRows)
{
    if (m_jobRunning)
        return; // one job at a time; the buttons are disabled meanwhile
    ControlSnapshot jobSnapshot = snapshot(withRows);
    clearnotice();

    const quint64 job = ++m_lastJob;
    JobOutlet outlet = makeOutlet();
    outlet.cancel = m_jobStops[job].get_token();
    if (!withRows)
        keeprowsbefore(); // a cancelled generation puts them back
    JobMailbox *box = &m_mailbox;
    auto ended = [box, job](const JobEnd &end) {
        box->post(JobMessage::ended(job, end.kind, end.message, end.cancelled));
    };
    try {
        m_jobs.emplace(job, std::thread([jobName, body, jobSnapshot = std::move(jobSnapshot),
                                         outlet = std::move(outlet), ended = std::move(ended)] {
                           ended(runJobBody(jobName, body, jobSnapshot, outlet));
                       }));
    } catch (const std::system_error &error) {
        std::fprintf(stderr, "%s job failed: std::system_error: cannot start its thread: %s\n",
                     qUtf8Printable(jobName), error.what());
        setnotice(QStringLiteral("任务失败：无法启动线程"), QString::fromUtf8(error.what()));
        m_jobStops.erase(job);
        return;
    }
    m_jobRunning = true;
    setJobButtonsEnabled(false);
    actionCancel->setEnabled(true);
}

void MyMainWindow::finishjob(quint64 job, QString kind, QString message)
{
    if (auto it = m_jobs.find(job); it != m_jobs.end()) {
        it->second.join(); // the thread's last act was to send this
        m_jobs.erase(it);
    }
    m_jobStops.erase(job);
    m_jobRunning = !m_jobs.empty();
    setJobButtonsEnabled(!m_jobRunning);
    actionCancel->setEnabled(m_jobRunning);
    if (m_cancelledJobs.remove(job)) {
        putrowsback();
        setnotice(QStringLiteral("已取消"), QStringLiteral("已取消"));
    } else if (!kind.isEmpty()) {
        setnotice(QStringLiteral("任务失败：%1").arg(message), QStringLiteral("任务失败：%1: %2").arg(kind, message));
    } else if (progressBar->toolTip() == m_statusShown && !m_statusShown.isEmpty()) {
        clearnotice();
    }
    m_statusShown.clear();
    m_rowsBefore.reset();
}

void MyMainWindow::waitForJobs()
{
    for (auto &[job, thread] : m_jobs)
        thread.join();
    m_jobs.clear();
}

void MyMainWindow::setJobButtonsEnabled(bool enabled)
{
    pushButton_3->setEnabled(enabled);
    pushButton_4->setEnabled(enabled);
}

void MyMainWindow::shownotice(QString message)
{
    setnotice(message, message);
}

// The notice lives in the bar's own text, so the grid never moves; the whole
// text is in the tooltip.
void MyMainWindow::setnotice(const QString &text, const QString &detail)
{
    progressBar->setFormat(QStringLiteral("%p%  ") + literalForFormat(shortened(text, progressBar)));
    progressBar->setToolTip(detail);
}

void MyMainWindow::setstatusline(const QString &text)
{
    progressBar->setFormat(QStringLiteral("%p%  ") + literalForFormat(text));
    progressBar->setToolTip(text);
}

void MyMainWindow::clearnotice()
{
    progressBar->setFormat(QString::fromLatin1(kDefaultFormat));
    progressBar->setToolTip(QString());
}
