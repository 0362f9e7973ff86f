/*
 * Runs searches and replacements over the table's row texts, driven by the buttons of a dialog
 * built on demand. Each action first turns the fields into a rule and stops with a status message
 * if that fails, then works on the rows that scope returns. Changes go through the table's
 * changerows, whose negative result is reported as a refusal. The user's selection is remembered
 * separately in m_selected, and m_moving keeps the search's own row changes from overwriting it.
 */
#include "findreplace.h"

#include "findreplacedialog.h"
#include "noticebar.h"
#include "subtitleserror.h"
#include "subtitletable.h"
#include "textreplace.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <algorithm>

FindReplace::FindReplace(SubtitleTable *table, NoticeBar *notices, QWidget *window, QObject *parent)
    : QObject(parent)
    , m_table(table)
    , m_notices(notices)
    , m_window(window)
{
    // The user's selection is the reach of 选中的行, whatever 下一个 selects.
    connect(m_table->widget()->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_moving)
            keepselection();
    });
}

FindReplace::~FindReplace()
{
    // The dialog's parent is the window, which may have destroyed it already; the QPointer is then
    // null and the delete does nothing.
    delete m_dialog.data();
}

FindReplaceDialog *FindReplace::dialog()
{
    // Also true again if the dialog was destroyed in the meantime, in which case a new one is
    // built and connected.
    if (!m_dialog) {
        m_dialog = new FindReplaceDialog(m_window);
        connect(m_dialog->findNext, &QPushButton::clicked, this, &FindReplace::findnext);
        connect(m_dialog->replaceOne, &QPushButton::clicked, this, &FindReplace::replaceone);
        connect(m_dialog->replaceAll, &QPushButton::clicked, this, &FindReplace::replaceall);
        // A message about the previous search text would mislead once the text is changed.
        connect(m_dialog->findText, &QLineEdit::textEdited, m_dialog->status, &QLabel::clear);
    }
    return m_dialog;
}

void FindReplace::keepselection()
{
    m_selected.clear();
    const QAbstractItemModel *model = m_table->widget()->model();
    // Persistent indexes follow their rows when others are inserted or removed above them, and
    // turn invalid when their own row goes.
    for (const int row : m_table->selectedrows())
        m_selected.append(QPersistentModelIndex(model->index(row, 0)));
    if (m_dialog)
        m_dialog->selectedRows->setText(m_selected.size() > 1 ? QStringLiteral("选中的行（%1 行）").arg(m_selected.size())
                                                              : QStringLiteral("选中的行"));
}

void FindReplace::show()
{
    // With at most one row selected, the whole table is chosen only if the dialog was hidden; one
    // already open keeps the user's choice.
    FindReplaceDialog *shown = dialog();
    // Several rows selected: the dialog starts on them.
    if (m_selected.size() > 1)
        shown->selectedRows->setChecked(true);
    else if (!shown->isVisible())
        shown->wholeTable->setChecked(true);
    shown->selectedRows->setText(m_selected.size() > 1 ? QStringLiteral("选中的行（%1 行）").arg(m_selected.size())
                                                       : QStringLiteral("选中的行"));
    shown->show();
    shown->raise();
    shown->activateWindow();
    shown->findText->setFocus();
    shown->findText->selectAll();
}

void FindReplace::find()
{
    show();
}

void FindReplace::replace()
{
    show();
    // With a search text already there, the replacement is the next thing to type; otherwise the
    // focus stays in the find field.
    if (!m_dialog->findText->text().isEmpty())
        m_dialog->replaceText->setFocus();
}

void FindReplace::say(const QString &text)
{
    dialog()->status->setText(text);
}

std::optional<TextReplacer> FindReplace::rule()
{
    FindReplaceDialog *d = dialog();
    if (d->findText->text().isEmpty()) {
        say(QStringLiteral("请输入要查找的内容"));
        return std::nullopt;
    }
    // Building the replacer can throw, and the error's text goes to the status line, so callers
    // need only check for an empty result.
    try {
        return TextReplacer(TextRule{d->findText->text(), d->replaceText->text(), d->regex->isChecked(), d->matchCase->isChecked()});
    } catch (const SubtitlesError &error) {
        say(QStringLiteral("无法查找：%1").arg(QString::fromUtf8(error.what())));
        return std::nullopt;
    }
}

QList<int> FindReplace::scope() const
{
    QList<int> rows;
    if (m_dialog && m_dialog->selectedRows->isChecked()) {
        for (const QPersistentModelIndex &index : m_selected)
            if (index.isValid())
                rows.append(index.row());
        // nextmatch and replaceone search this list by bisection, which needs rising order.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    rows.reserve(m_table->rowcount());
    for (int row = 0; row < m_table->rowcount(); ++row)
        rows.append(row);
    return rows;
}

int FindReplace::nextmatch(const TextReplacer &rule, int from, bool *wrapped) const
{
    const QList<int> rows = scope();
    // Points at the first row in reach beyond `from`, which need not be in reach itself. With rows
    // 2, 5, 9 and `from` 5, the order is 9, then 2 and 5 as wrapped. The starting row comes last,
    // so a sole match there is still found. A `from` of -1 covers everything in the first loop.
    const auto after = std::upper_bound(rows.cbegin(), rows.cend(), from);
    const SubtitleModel *model = m_table->model();
    for (auto it = after; it != rows.cend(); ++it)
        if (rule.matches(model->row(*it).text)) {
            *wrapped = false;
            return *it;
        }
    for (auto it = rows.cbegin(); it != after; ++it)
        if (rule.matches(model->row(*it).text)) {
            *wrapped = true;
            return *it;
        }
    return -1;
}

void FindReplace::findnext()
{
    const std::optional<TextReplacer> found = rule();
    if (!found)
        return;
    bool wrapped = false;
    const int row = nextmatch(*found, m_table->currentRow(), &wrapped);
    if (row < 0) {
        say(QStringLiteral("找不到“%1”").arg(m_dialog->findText->text()));
        return;
    }
    // Changing the current row can change the selection, and without the flag the handler would
    // replace the remembered rows with this one.
    m_moving = true;
    m_table->setcurrentrow(row);
    m_moving = false;
    say(wrapped ? QStringLiteral("第 %1 行（已从头开始）").arg(row + 1) : QStringLiteral("第 %1 行").arg(row + 1));
}

void FindReplace::replaceone()
{
    const std::optional<TextReplacer> found = rule();
    if (!found)
        return;
    const int current = m_table->currentRow();
    const QList<int> rows = scope();
    try {
        // A current row out of reach is left alone and the call merely moves on to the next match.
        if (current >= 0 && std::binary_search(rows.cbegin(), rows.cend(), current)) {
            // Works on a copy, so an exception from apply leaves the table as it was.
            TimedRow row = m_table->model()->row(current);
            // apply must run first: it alters row.text, which changerows then receives. With no
            // match it returns 0 and changerows is skipped.
            if (found->apply(row.text) > 0 && m_table->changerows({current}, {row}, QStringLiteral("替换")) < 0) {
                say(QStringLiteral("正在生成字幕，不能替换"));
                return;
            }
        }
    } catch (const SubtitlesError &error) {
        say(QStringLiteral("没有替换：%1").arg(QString::fromUtf8(error.what())));
        return;
    }
    findnext();
}

void FindReplace::replaceall()
{
    const std::optional<TextReplacer> found = rule();
    if (!found)
        return;
    // `places` and `after` run in parallel, the row number and its new content at the same
    // position. Matches in rows 3 and 7, with two hits and one, give places 3 and 7 and a
    // replacement count of 3.
    QVector<int> places;
    QVector<TimedRow> after;
    int replacements = 0;
    const SubtitleModel *model = m_table->model();
    // Nothing is written to the table inside this loop, so an error at a late row leaves the
    // earlier ones unchanged too.
    try {
        for (const int place : scope()) {
            const TimedRow &row = model->row(place);
            if (!found->matches(row.text))
                continue;
            TimedRow changed = row;
            replacements += found->apply(changed.text);
            places.append(place);
            after.append(std::move(changed));
        }
    } catch (const SubtitlesError &error) {
        say(QStringLiteral("没有替换：%1").arg(QString::fromUtf8(error.what())));
        return;
    }
    if (places.isEmpty()) {
        say(QStringLiteral("找不到“%1”，没有修改").arg(m_dialog->findText->text()));
        return;
    }
    // One call for all the rows makes the replacement a single undo step.
    const int changed = m_table->changerows(places, after, QStringLiteral("全部替换"));
    if (changed < 0) {
        say(QStringLiteral("正在生成字幕，不能替换"));
        return;
    }
    const QString text = QStringLiteral("全部替换：%1 行已修改（%2 处）").arg(changed).arg(replacements);
    say(text);
    m_notices->shownotice(text);
}
