// Nothing the user typed is lost without a word: the table is kept in the
// recovery file as it changes, and 生成字幕 and closing the window ask first
// while it holds changes that were never exported.
#include "mymainwindow.h"

#include "recoveryfile.h"

#include <QCloseEvent>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <cstdio>
#include <stdexcept>

// Lets the window decide whether a close goes through, without the window
// overriding its own event handling.
class CloseGuard : public QObject {
public:
    CloseGuard(std::function<bool()> allow, QObject *parent)
        : QObject(parent)
        , m_allow(std::move(allow))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && watched == parent() && !m_allow()) {
            event->ignore();
            return true;
        }
        return false;
    }

private:
    std::function<bool()> m_allow;
};

void MyMainWindow::checkrecovery()
{
    m_recoveryPath = RecoveryFile::path();
    const RecoveryFile::State state = RecoveryFile::read(m_recoveryPath);
    if (!state.needsAttention())
        return;
    m_proposedImport = m_recoveryPath;
    // Fitted to the bar once the window is laid out.
    const QString text = QStringLiteral("上次未导出的 %1 行已自动保存，Ctrl+O 导入").arg(state.rows);
    const QString detail = QStringLiteral("上次有 %1 行字幕未导出，已自动保存在 %2；导入字幕（Ctrl+O）会先提供这个文件。")
                               .arg(state.rows)
                               .arg(m_recoveryPath);
    QTimer::singleShot(0, this, [this, text, detail] { setnotice(text, detail); });
}

void MyMainWindow::keeptable()
{
    m_autosave.stop();
    if (!m_keptOnce) {
        // An earlier session's unexported rows are moved aside, not replaced.
        const QString aside = RecoveryFile::setAside(m_recoveryPath);
        if (!aside.isEmpty() && m_proposedImport == m_recoveryPath)
            m_proposedImport = aside;
        m_keptOnce = true;
    }
    SubtitleRows rows = tablerows();
    if (m_typingIndex.isValid() && m_typingIndex.row() < rows.size()) {
        SubtitleRow &row = rows[m_typingIndex.row()];
        QString *cell[] = {&row.start_time, &row.end_time, &row.text};
        if (m_typingIndex.column() >= 0 && m_typingIndex.column() < 3)
            *cell[m_typingIndex.column()] = m_typingText;
    }
    try {
        RecoveryFile::write(m_recoveryPath, rows, m_exported);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "recovery file: %s\n", error.what());
    }
}

void MyMainWindow::guardclose()
{
    m_closeGuard = new CloseGuard([this] { return allowclose(); }, this);
    installEventFilter(m_closeGuard);
}

bool MyMainWindow::allowclose()
{
    if (!m_closeAgreed && m_jobRunning) {
        // The job would otherwise run on unseen, ffmpeg with it. Edits are
        // in the recovery file either way.
        auto *box = new QMessageBox(QMessageBox::Question, windowTitle(), QStringLiteral("任务正在进行，取消任务并退出？"),
                                    QMessageBox::Yes | QMessageBox::No, this);
        box->setDefaultButton(QMessageBox::No);
        box->setAttribute(Qt::WA_DeleteOnClose);
        connect(box, &QMessageBox::finished, this, [this](int answer) {
            if (answer != QMessageBox::Yes)
                return;
            m_closeAgreed = true;
            canceljob();
            close();
        });
        box->open();
        return false;
    }
    if (!m_closeAgreed && m_edited) {
        askbeforediscarding([this] {
            // Given up on purpose: the recovery file does not bring them back.
            m_closeAgreed = true;
            m_autosave.stop();
            QFile::remove(m_recoveryPath);
            close();
        });
        return false;
    }
    if (m_autosave.isActive())
        keeptable();
    return true;
}

void MyMainWindow::askbeforediscarding(std::function<void()> proceed)
{
    auto *box = new QMessageBox(QMessageBox::Question, windowTitle(), QStringLiteral("表格中有还没有导出的修改。"),
                                QMessageBox::NoButton, this);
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
