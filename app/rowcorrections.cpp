/*
 * Each correction copies the rows it works on out of the model, changes the copies and hands them
 * with their places to changerows in a single call, so an error or refusal before that call leaves
 * the table as it was. The replace list and the time shift come in two halves: the first opens a
 * dialog and returns at once, the second runs from the dialog's signal and can also be called
 * directly. A negative count from changerows ends the correction without a notice.
 */
#include "rowcorrections.h"

#include "chinesescript.h"
#include "noticebar.h"
#include "replacelist.h"
#include "subtitleserror.h"
#include "subtitletable.h"
#include "timeshift.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <cmath>
#include <cstdio>

namespace {

// The longest shift offered: the longest time the table shows, 99 hours.
constexpr double longestShiftSeconds = 99 * 3600;

} // namespace

RowCorrections::RowCorrections(SubtitleTable *table, NoticeBar *notices, QWidget *window, QObject *parent)
    : QObject(parent)
    , m_table(table)
    , m_notices(notices)
    , m_window(window)
{
}

RowCorrections::~RowCorrections() = default;

void RowCorrections::applyreplacelist()
{
    // Asked before the dialog opens, so that the user does not pick a file for nothing.
    if (!m_table->allowedit())
        return;
    auto *dialog = new QFileDialog(m_window, QStringLiteral("应用替换表"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters({QStringLiteral("替换表 (*.txt)"), QStringLiteral("全部文件 (*)")});
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() does not wait, so the choice arrives through this signal; a cancelled dialog sends
    // none and nothing happens.
    connect(dialog, &QFileDialog::fileSelected, this, &RowCorrections::applyreplacelistfrom);
    dialog->open();
}

void RowCorrections::applyreplacelistfrom(const QString &path)
{
    // Asked again because the table's state may have changed while the dialog stood open.
    if (!m_table->allowedit())
        return;
    QVector<int> places;
    QVector<TimedRow> after;
    int replacements = 0;
    try {
        const ReplaceList list = ReplaceList::readfile(path);
        const SubtitleModel *model = m_table->model();
        for (int place = 0; place < model->size(); ++place) {
            TimedRow row = model->row(place);
            // The copy's text is changed in place and the number of replacements comes back. Rows
            // without a match are left out, which keeps `places` rising and parallel to `after`:
            // three rows with 2, 0 and 1 replacements give places 0 and 2, and 3 replacements in
            // all.
            const int made = list.apply(row.text);
            if (made == 0)
                continue;
            replacements += made;
            places.append(place);
            after.append(std::move(row));
        }
    } catch (const SubtitlesError &error) {
        // The file, the line and the reason; nothing is changed.
        const QString message = QString::fromUtf8(error.what());
        std::fprintf(stderr, "replace list: %s\n", qUtf8Printable(message));
        m_notices->shownotice(QStringLiteral("替换表有误，没有修改：%1").arg(message));
        return;
    }
    const int changed = m_table->changerows(places, after, QStringLiteral("应用替换表"));
    if (changed < 0)
        return;
    m_notices->shownotice(QStringLiteral("替换表 %1：替换了 %2 处（%3 行）").arg(QFileInfo(path).fileName()).arg(replacements).arg(changed));
}

// The returned pointer belongs to m_converters, which drops no entry, so it holds as long as this
// object does. A failed load is not stored, so the next request for the same name tries again.
const ScriptConverter *RowCorrections::converter(const QString &name)
{
    if (const auto found = m_converters.constFind(name); found != m_converters.constEnd())
        return found->get();
    try {
        const auto loaded = std::make_shared<ScriptConverter>(name);
        m_converters.insert(name, loaded);
        return loaded.get();
    } catch (const SubtitlesError &error) {
        const QString message = QString::fromUtf8(error.what());
        std::fprintf(stderr, "script conversion: %s\n", qUtf8Printable(message));
        m_notices->shownotice(QStringLiteral("繁简转换失败：%1").arg(message));
        return nullptr;
    }
}

void RowCorrections::convertscript(const QString &name)
{
    if (!m_table->allowedit())
        return;
    const ScriptConverter *script = converter(name);
    if (!script)
        return;
    const QVector<int> chosen = m_table->chosenrows();
    const SubtitleModel *model = m_table->model();
    QStringList texts;
    texts.reserve(chosen.size());
    for (const int place : chosen)
        texts.append(model->row(place).text);
    // All texts go through in one call, and the results are read back by index below, so they have
    // to keep the order and number of `chosen`.
    texts = script->convert(texts);
    QVector<TimedRow> after;
    after.reserve(chosen.size());
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        TimedRow row = model->row(chosen.at(i));
        row.text = texts.at(i);
        after.append(std::move(row));
    }
    // Only the first letter of the name picks the wording: s2twp is reported as 转为繁体, t2s as 转为简体.
    const bool toTraditional = name.startsWith(QLatin1Char('s'));
    const int changed = m_table->changerows(chosen, after, toTraditional ? QStringLiteral("转为繁体") : QStringLiteral("转为简体"));
    if (changed < 0)
        return;
    m_notices->shownotice(QStringLiteral("%1（%2）：%3 行已转换")
                              .arg(toTraditional ? QStringLiteral("转为繁体") : QStringLiteral("转为简体"),
                                   ScriptConverter::label(name))
                              .arg(changed));
}

void RowCorrections::shifttimes()
{
    if (!m_table->allowedit())
        return;
    // This count serves the label alone; shiftby asks for the chosen rows afresh when the amount
    // is accepted.
    const int rows = int(m_table->chosenrows().size());
    auto *dialog = new QInputDialog(m_window);
    dialog->setWindowTitle(QStringLiteral("平移时间"));
    dialog->setInputMode(QInputDialog::DoubleInput);
    dialog->setDoubleDecimals(2);
    dialog->setDoubleRange(-longestShiftSeconds, longestShiftSeconds);
    dialog->setDoubleValue(0);
    dialog->setLabelText(m_table->selectedrows().size() > 1
                             ? QStringLiteral("选中的 %1 行平移多少秒（负数为提前）：").arg(rows)
                             : QStringLiteral("全部 %1 行平移多少秒（负数为提前）：").arg(rows));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Rounded to whole hundredths before becoming milliseconds, because the product may fall just
    // short: 0.29 * 100 is slightly under 29 as a double, and truncating would give 280 instead of
    // 290.
    connect(dialog, &QInputDialog::doubleValueSelected, this,
            [this](double seconds) { shiftby(std::llround(seconds * 100) * 10); });
    dialog->open();
}

void RowCorrections::shiftby(qint64 millis)
{
    if (!m_table->allowedit())
        return;
    const QVector<int> chosen = m_table->chosenrows();
    QVector<TimedRow> rows;
    rows.reserve(chosen.size());
    const SubtitleModel *model = m_table->model();
    for (const int place : chosen)
        rows.append(model->row(place));
    // The whole set is checked before a row moves, so the shift applies to every chosen row or to
    // none. The refusal's index counts within `rows`, not the table: with places 4, 7 and 9
    // chosen, index 1 means place 7, which the user sees as row 8.
    if (const std::optional<ShiftRefusal> refusal = shiftrefusal(rows, millis)) {
        const int row = chosen.at(refusal->index) + 1;
        m_notices->shownotice(refusal->unreadable
                                  ? QStringLiteral("第 %1 行的时间无法读取，没有平移任何一行").arg(row)
                                  : QStringLiteral("平移 %1 秒会让第 %2 行早于 0 秒，没有平移任何一行")
                                        .arg(shifttext(millis).chopped(2))
                                        .arg(row));
        return;
    }
    for (TimedRow &row : rows)
        row = shiftedrow(row, millis);
    const int changed = m_table->changerows(chosen, rows, QStringLiteral("平移时间"));
    if (changed < 0)
        return;
    m_notices->shownotice(QStringLiteral("已平移 %1 行：%2 秒").arg(changed).arg(shifttext(millis).chopped(2)));
}
