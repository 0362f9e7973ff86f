/*
 * Builds the 设置 dialog from the setting rows and carries values between the settings file and the
 * editors. The constructor reads the file over the defaults, gives each row a Field, and has
 * grouptab and makeeditor fill in its widget and its two closures, value and set; from then on a
 * setting's value is read and put in through these, whatever the widget. save compares value()
 * with initial, writes just the differences, reloads the store and then emits saved.
 * checkconnection takes a path of its own: three values, checked and tried as entered, with
 * nothing written.
 */
#include "settingsdialog.h"

#include "connectioncheck.h"
#include "credentiallist.h"
#include "settingscheck.h"
#include "sharedsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using Kind = SettingField::Kind;

// The three settings checkconnection tries. It looks them up with find, so they must match the
// keys of the rows; one that find does not know is left out of the check.
const QString kHost = QStringLiteral("asr_host");
const QString kCredentials = QStringLiteral("asr_credentials");
const QString kCaFile = QStringLiteral("asr_ca_file");

QLabel *smallline(const QString &text, const QString &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    return label;
}

// The file's values over the defaults; what stops start-up goes to `trouble`.
SettingValues readvalues(const QString &path, QString *trouble)
{
    // The defaults go in first, so a key the file leaves out still has a value to show.
    SettingValues values = Settings::defaultValues();
    QFile file(path);
    if (!file.exists())
        return values; // made with the defaults when first saved
    if (!file.open(QIODevice::ReadOnly)) {
        *trouble = QStringLiteral("设置文件无法读取：%1：%2").arg(path, file.errorString());
        return values;
    }
    // One byte past the limit, so that an oversized file arrives as maxFileBytes + 1 bytes and
    // cannot pass for one of just the permitted length.
    const QByteArray text = file.read(Settings::maxFileBytes + 1);
    try {
        // Called for its exception alone: the parsed settings are dropped, and the editors are
        // filled from the strings fileValues returns.
        Settings::parse(text, path);
    } catch (const SettingsError &error) {
        *trouble = QStringLiteral("设置文件有误，保存前请先改正它：%1").arg(QString::fromUtf8(error.what()));
    }
    // Reached after a failed parse too, so whatever fileValues gives for such a text is shown
    // together with the message.
    values.insert(Settings::fileValues(text));
    return values;
}

} // namespace

SettingsDialog::SettingsDialog(const QString &path, std::shared_ptr<SharedSettings> store, QWidget *parent)
    : QDialog(parent)
    , m_path(path)
    , m_folder(QFileInfo(path).absolutePath())
    , m_store(std::move(store))
    , m_connection(std::make_unique<ConnectionCheck>())
{
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QStringLiteral("设置"));

    QString readTrouble;
    const SettingValues values = readvalues(path, &readTrouble);
    // The list is complete before the first tab is built: grouptab fills in the Fields of its
    // group in place and must find every one of them.
    for (const SettingField &row : SettingFields::forkeys(Settings::knownKeys())) {
        Field field;
        field.row = row;
        m_fields.append(field);
    }

    auto *layout = new QVBoxLayout(this);
    auto *where = new QLabel(QStringLiteral("设置文件：%1").arg(QDir::toNativeSeparators(path)), this);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(where);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("settingsGroups"));
    layout->addWidget(m_tabs, 1);
    QStringList groups = SettingFields::groups();
    // A group that groups() does not list gets a tab at the end. Without one its rows would have
    // no editor, and the loop that fills the editors would call an empty std::function, which
    // throws.
    for (const Field &field : std::as_const(m_fields))
        if (!groups.contains(field.row.group))
            groups << field.row.group;
    for (const QString &group : std::as_const(groups))
        m_tabs->addTab(grouptab(group), group);

    for (Field &field : m_fields) {
        // initial is read back from the editor, not taken from the file, so a mere difference in
        // spelling is no change. A switch stored as TRUE is checked by set and read back as true;
        // initial is then true as well, and save leaves the file's TRUE alone until the user
        // clears the box.
        field.set(values.value(field.row.key));
        field.initial = field.value();
    }

    m_trouble = smallline(readTrouble, QStringLiteral("#b00020"), this);
    m_trouble->setObjectName(QStringLiteral("settingsTrouble"));
    m_trouble->setVisible(!readTrouble.isEmpty());
    layout->addWidget(m_trouble);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    layout->addWidget(buttons);

    // With the dialog as context the lambda runs on the dialog's thread, whichever thread emits
    // finished, so it may touch widgets. It is also what enables the button again after
    // checkconnection has disabled it.
    connect(m_connection.get(), &ConnectionCheck::finished, this, [this] {
        const ConnectionVerdict verdict = m_connection->verdict();
        m_verdict->setText(verdict.message);
        m_verdict->setStyleSheet(verdict.ok ? QStringLiteral("color: #1b7f2a;") : QStringLiteral("color: #b00020;"));
        m_check->setEnabled(true);
    });
    resize(680, 600);
}

// Defined here, where ConnectionCheck is a complete type; the header just declares it, and a
// unique_ptr cannot delete an incomplete type.
SettingsDialog::~SettingsDialog() = default;

// Makes the scrolling page of one group and, in passing, completes that group's Fields: makeeditor
// sets editor, value and set, and the fault label is added here. It is meant to run once per
// group, since a second run would point the Fields at new widgets and leave the first page's
// unread.
QWidget *SettingsDialog::grouptab(const QString &group)
{
    auto *scroll = new QScrollArea(m_tabs);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    auto *form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    int rows = 0;
    for (Field &field : m_fields) {
        if (field.row.group != group)
            continue;
        auto *cell = new QWidget(page);
        auto *column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 4);
        column->setSpacing(2);
        column->addWidget(makeeditor(field, cell));
        QString help = field.row.range + QStringLiteral("。") + field.row.explanation;
        if (field.row.restart)
            help += QStringLiteral("（重启程序后生效）");
        QLabel *helpline = smallline(help, QStringLiteral("#555555"), cell);
        helpline->setObjectName(field.row.key + QStringLiteral("_help"));
        column->addWidget(helpline);
        field.fault = smallline(QString(), QStringLiteral("#b00020"), cell);
        field.fault->setObjectName(field.row.key + QStringLiteral("_fault"));
        field.fault->hide();
        column->addWidget(field.fault);
        // What was said of a value goes once the user changes it.
        QLabel *fault = field.fault;
        if (auto *edit = qobject_cast<QLineEdit *>(field.editor))
            connect(edit, &QLineEdit::textEdited, fault, &QLabel::hide);
        else if (auto *box = qobject_cast<QComboBox *>(field.editor))
            connect(box, qOverload<int>(&QComboBox::activated), fault, &QLabel::hide);
        else if (auto *list = qobject_cast<CredentialList *>(field.editor))
            connect(list, &CredentialList::edited, fault, &QLabel::hide);
        auto *label = new QLabel(field.row.label, page);
        label->setToolTip(QStringLiteral("设置文件中的 %1").arg(field.row.key));
        label->setBuddy(field.editor);
        form->addRow(label, cell);
        ++rows;
    }
    // The first group always gets this line, even with no rows. m_check and m_verdict are set
    // nowhere else, and verdict(), checkconnection and the finished handler use them untested, so
    // the constructor must build a tab for this group.
    if (group == SettingFields::groups().first()) {
        auto *line = new QWidget(page);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        m_check = new QPushButton(QStringLiteral("检查连接"), line);
        m_check->setObjectName(QStringLiteral("checkConnection"));
        m_check->setToolTip(QStringLiteral("用上面填写的值发送半秒钟的声音，看服务是否接受"));
        m_verdict = new QLabel(line);
        m_verdict->setObjectName(QStringLiteral("connectionVerdict"));
        m_verdict->setWordWrap(true);
        m_verdict->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(m_check);
        row->addWidget(m_verdict, 1);
        form->addRow(QString(), line);
        connect(m_check, &QPushButton::clicked, this, &SettingsDialog::checkconnection);
    } else if (rows == 0) {
        form->addRow(smallline(QStringLiteral("这一组还没有设置。"), QStringLiteral("#555555"), page));
    }
    // Comes after the form is set up: a scroll area does not show a page that gets its layout
    // later.
    scroll->setWidget(page);
    return scroll;
}

// Fills in editor, value and set for the row's kind and returns the widget to put in the cell. The
// two differ for a path, where the cell holds a line with a button but editor is the line edit
// alone. The closures capture the widget and not the Field, so they stay good if the list moves
// its elements.
QWidget *SettingsDialog::makeeditor(Field &field, QWidget *parent)
{
    const QString key = field.row.key;
    QWidget *shown = nullptr;
    switch (field.row.kind) {
    case Kind::Text:
    case Kind::Number: {
        auto *edit = new QLineEdit(parent);
        field.value = [edit] { return edit->text().trimmed(); };
        field.set = [edit](const QString &value) { edit->setText(value); };
        field.editor = shown = edit;
        break;
    }
    case Kind::Choice: {
        auto *box = new QComboBox(parent);
        // The item's data carries the value and its text is for show: an empty choice reads （无） on
        // screen, yet value() returns the empty string.
        for (const QString &choice : field.row.choices)
            box->addItem(choice.isEmpty() ? QStringLiteral("（无）") : choice, choice);
        field.value = [box] { return box->currentData().toString(); };
        field.set = [box](const QString &value) {
            // An exact match wins; if there is none, the first choice that differs in case alone
            // is taken. With the choices low and high, HIGH gives -1 from findData, then the loop
            // stops at index 1 and value() returns high.
            int index = box->findData(value);
            for (int i = 0; index < 0 && i < box->count(); ++i)
                if (box->itemData(i).toString().compare(value, Qt::CaseInsensitive) == 0)
                    index = i;
            if (index < 0) { // kept as it is, so that 确定 says what is wrong with it
                box->addItem(value, value);
                index = box->count() - 1;
            }
            box->setCurrentIndex(index);
        };
        field.editor = shown = box;
        break;
    }
    case Kind::Switch: {
        auto *box = new QCheckBox(QStringLiteral("开启"), parent);
        field.value = [box] { return box->isChecked() ? QStringLiteral("true") : QStringLiteral("false"); };
        field.set = [box](const QString &value) {
            box->setChecked(value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
        };
        field.editor = shown = box;
        break;
    }
    case Kind::File:
    case Kind::Folder:
        shown = makechooser(field, parent, field.row.kind == Kind::Folder);
        break;
    case Kind::Credentials: {
        auto *list = new CredentialList(parent);
        field.value = [list] { return list->value(); };
        field.set = [list](const QString &value) { list->setvalue(value); };
        field.editor = shown = list;
        break;
    }
    }
    // Runs for every kind, so each case above must have set field.editor. The object name is the
    // key even for a path, where it belongs to the line edit and not to the row around it.
    field.editor->setObjectName(key);
    field.editor->setAccessibleName(field.row.label);
    field.editor->setToolTip(QStringLiteral("设置文件中的 %1").arg(key));
    return shown;
}

// Builds the line for a path: an edit that can be typed into and a button that fills it. Makes the
// line edit the Field's editor, so that focus, name and tooltip go there and not to the container
// it returns.
QWidget *SettingsDialog::makechooser(Field &field, QWidget *parent, bool folder)
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto *edit = new QLineEdit(line);
    auto *choose = new QPushButton(QStringLiteral("选择…"), line);
    choose->setObjectName(field.row.key + QStringLiteral("_choose"));
    choose->setAccessibleName(QStringLiteral("选择%1").arg(field.row.label));
    row->addWidget(edit, 1);
    row->addWidget(choose);
    field.value = [edit] { return edit->text().trimmed(); };
    field.set = [edit](const QString &value) { edit->setText(value); };
    field.editor = edit;

    const QString title = QStringLiteral("选择%1").arg(field.row.label);
    const QString base = m_folder;
    // Opened without a loop of its own; the choice lands in the line.
    connect(choose, &QPushButton::clicked, this, [this, edit, title, base, folder] {
        const QString current = edit->text().trimmed();
        // A relative path counts from the settings file's folder, the same one settingfaults is
        // given. With base /home/a, a typed certs/ca.pem becomes /home/a/certs/ca.pem, while an
        // absolute path stays as typed.
        const QString start = current.isEmpty() ? base : QDir(base).absoluteFilePath(current);
        auto *dialog = new QFileDialog(this, title, folder ? start : QFileInfo(start).absolutePath());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(folder ? QFileDialog::Directory : QFileDialog::ExistingFile);
        if (folder)
            dialog->setOption(QFileDialog::ShowDirsOnly);
        // The edit is the context, so the connection ends with it. The path put in is absolute,
        // even where a relative one stood before.
        connect(dialog, &QFileDialog::fileSelected, edit, [edit](const QString &chosen) {
            edit->setText(QDir::toNativeSeparators(chosen));
        });
        dialog->open();
    });
    return line;
}

const SettingsDialog::Field *SettingsDialog::find(const QString &key) const
{
    for (const Field &field : m_fields)
        if (field.row.key == key)
            return &field;
    return nullptr;
}

QWidget *SettingsDialog::editor(const QString &key) const
{
    const Field *field = find(key);
    return field ? field->editor : nullptr;
}

QString SettingsDialog::fault(const QString &key) const
{
    // isVisibleTo(this) asks whether the label would show within the dialog, so a fault can be
    // read even while the dialog itself is not on screen. A hidden label counts as no fault,
    // whatever text it still holds.
    const Field *field = find(key);
    return field && field->fault->isVisibleTo(this) ? field->fault->text() : QString();
}

SettingValues SettingsDialog::entered() const
{
    SettingValues values;
    for (const Field &field : m_fields)
        values.insert(field.row.key, field.value());
    return values;
}

QString SettingsDialog::trouble() const
{
    return m_trouble->isVisibleTo(this) ? m_trouble->text() : QString();
}

QString SettingsDialog::verdict() const
{
    return m_verdict->text();
}

// Sets every field, not just the faulty ones: a key absent from faults gets an empty text and a
// hidden label, which clears what an earlier check left there.
void SettingsDialog::showfaults(const QMap<QString, QString> &faults)
{
    for (Field &field : m_fields) {
        field.fault->setText(faults.value(field.row.key));
        field.fault->setVisible(faults.contains(field.row.key));
    }
}

// Goes in a fixed order: check everything, write the file, take the new values as initial, refresh
// the store, tell the listeners. A fault in any field stops it before the file is touched, even if
// the user did not change that field.
bool SettingsDialog::save()
{
    m_trouble->hide();
    const QMap<QString, QString> faults = settingfaults(entered(), m_folder);
    showfaults(faults);
    if (!faults.isEmpty()) {
        // Leads the user to the first faulty field in row order and stops there. Tabs are found by
        // their text, which is the group's name. The tab is switched before setFocus, because a
        // widget on a hidden page cannot take the focus.
        for (const Field &field : std::as_const(m_fields)) {
            if (faults.contains(field.row.key)) {
                for (int i = 0; i < m_tabs->count(); ++i)
                    if (m_tabs->tabText(i) == field.row.group)
                        m_tabs->setCurrentIndex(i);
                QWidget *focus = field.editor;
                if (focus->focusPolicy() == Qt::NoFocus) // the keys' list: its first line
                    if (auto *line = focus->findChild<QLineEdit *>())
                        focus = line;
                focus->setFocus();
                break;
            }
        }
        m_trouble->setText(QStringLiteral("有 %1 项设置需要改正，见标出的地方").arg(faults.size()));
        m_trouble->show();
        return false;
    }

    SettingValues changed;
    QStringList keys;
    QStringList restart;
    for (const Field &field : std::as_const(m_fields)) {
        const QString value = field.value();
        if (value == field.initial)
            continue;
        changed.insert(field.row.key, value);
        keys << field.row.key;
        if (field.row.restart)
            restart << field.row.key;
    }
    // Nothing to write counts as success: 确定 closes the dialog, the file stays as it is and saved
    // is not emitted.
    if (changed.isEmpty())
        return true;
    try {
        // If this throws, the lines after it are skipped: initial keeps the old values, so the
        // next 确定 finds the same changes again, and the store keeps its settings.
        Settings::save(m_path, changed);
        for (Field &field : m_fields)
            field.initial = field.value();
        // The store gets what Settings::load reads back from the file, not the strings entered
        // here. A dialog made without a store just writes the file.
        if (m_store)
            m_store->replace(Settings::load(m_path));
    } catch (const SettingsError &error) {
        m_trouble->setText(QStringLiteral("设置没有保存：%1").arg(QString::fromUtf8(error.what())));
        m_trouble->show();
        return false;
    }
    // Comes after the store is replaced, because a listener may read the store at once, as
    // SettingsKeeper does.
    emit saved(keys, restart);
    return true;
}

// Closes the dialog only when save succeeds; otherwise it stays open with the reasons shown.
void SettingsDialog::accept()
{
    if (save())
        QDialog::accept();
}

// Tries the recognition values as they stand in the editors, saved or not. Only these three are
// checked, so a fault in another setting does not hold up the test.
void SettingsDialog::checkconnection()
{
    SettingValues recognition;
    for (const QString &key : {kHost, kCredentials, kCaFile})
        if (const Field *field = find(key))
            recognition.insert(key, field->value());
    const QMap<QString, QString> faults = settingfaults(recognition, m_folder);
    // Not left to showfaults, which would hide the faults of all the other fields as well.
    for (Field &field : m_fields) {
        if (!recognition.contains(field.row.key))
            continue;
        field.fault->setText(faults.value(field.row.key));
        field.fault->setVisible(faults.contains(field.row.key));
    }
    m_verdict->setStyleSheet(QStringLiteral("color: #b00020;"));
    if (!faults.isEmpty()) {
        m_verdict->setText(QStringLiteral("请先改正上面标出的设置"));
        return;
    }
    RecognitionSetup setup;
    setup.asr_host = recognition.value(kHost);
    // Empty parts are dropped: k1:s1,,k2:s2, gives the two entries k1:s1 and k2:s2.
    setup.asr_credentials = recognition.value(kCredentials).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QString ca = recognition.value(kCaFile);
    // An empty value must stay empty; resolved against the folder it would turn into the folder's
    // own path.
    setup.asr_ca_file = ca.isEmpty() || QDir::isAbsolutePath(ca) ? ca : QDir(m_folder).absoluteFilePath(ca);
    // On a refusal the message is taken from the check unless one is already running; then the
    // words on screen belong to that one and stay.
    if (!m_connection->start(setup)) {
        if (!m_connection->running())
            m_verdict->setText(m_connection->verdict().message);
        return;
    }
    // Only after a successful start, since it is finished that enables the button again.
    m_check->setEnabled(false);
    m_verdict->setStyleSheet(QString());
    m_verdict->setText(QStringLiteral("正在检查…"));
}
