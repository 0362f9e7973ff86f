/*
 * Lets the user edit the subtitle look in a dialog and keeps the accepted one in force. The dialog
 * loads a look into its fields, refuses to be accepted while a colour cannot be read, and is then
 * read back by its owner. The owner stores the look, announces it and writes the changed values to
 * the settings file. A look handed in through takelook is stored and announced but not written.
 */
#include "morestyles.h"

#include "noticebar.h"
#include "settings.h"
#include "settingsfile.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QSpinBox *spinbox(QWidget *parent, const QString &name, int highest, const QString &suffix)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(name);
    // setValue clamps to this range, so a look beyond it is shown and read back at the nearest
    // bound: with a highest of 100, 130 becomes 100.
    box->setRange(0, highest);
    box->setSuffix(suffix);
    return box;
}

} // namespace

MoreStylesDialog::MoreStylesDialog(const SubtitleLook &look, QWidget *parent)
    : QDialog(parent)
    , m_opened(look)
{
    setObjectName(QStringLiteral("moreStylesDialog"));
    setWindowTitle(QStringLiteral("更多样式"));

    const QString pixels = QStringLiteral(" 像素");
    m_outlineWidth = spinbox(this, QStringLiteral("outlineWidth"), SubtitleLooks::maxOutline, pixels);
    m_outlineColour = colourfield(QStringLiteral("outlineColour"), &m_outlinePick);
    m_shadowDepth = spinbox(this, QStringLiteral("shadowDepth"), SubtitleLooks::maxShadow, pixels);
    m_box = new QCheckBox(QStringLiteral("文字下加不透明底框（代替描边）"), this);
    m_box->setObjectName(QStringLiteral("boxEnabled"));
    m_boxColour = colourfield(QStringLiteral("boxColour"), &m_boxPick);
    m_boxOpacity = spinbox(this, QStringLiteral("boxOpacity"), 100, QStringLiteral(" %"));
    m_verticalMargin = spinbox(this, QStringLiteral("verticalMargin"), SubtitleLooks::maxMargin, pixels);
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("problemLabel"));
    m_problem->setStyleSheet(QStringLiteral("color: rgb(170, 0, 0);"));
    m_problem->hide();

    const auto row = [](QLineEdit *field, QToolButton *pick) {
        auto *line = new QHBoxLayout;
        line->addWidget(field);
        line->addWidget(pick);
        return line;
    };
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("描边宽度"), m_outlineWidth);
    form->addRow(QStringLiteral("描边颜色"), row(m_outlineColour, m_outlinePick));
    form->addRow(QStringLiteral("阴影深度"), m_shadowDepth);
    form->addRow(m_box);
    form->addRow(QStringLiteral("底框颜色"), row(m_boxColour, m_boxPick));
    form->addRow(QStringLiteral("底框不透明度"), m_boxOpacity);
    form->addRow(QStringLiteral("上下边距"), m_verticalMargin);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                             | QDialogButtonBox::RestoreDefaults,
                                         this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    buttons->button(QDialogButtonBox::RestoreDefaults)->setText(QStringLiteral("恢复默认"));
    buttons->button(QDialogButtonBox::RestoreDefaults)->setObjectName(QStringLiteral("restoreDefaults"));
    connect(buttons, &QDialogButtonBox::accepted, this, &MoreStylesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &MoreStylesDialog::reject);
    // Only refills the fields with a default look; nothing takes effect until the dialog is
    // accepted, and cancelling still drops it.
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            [this] { setlook(SubtitleLook()); });
    connect(m_box, &QCheckBox::toggled, this, &MoreStylesDialog::followbox);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);
    setlook(look);
}

// Returns the text field and hands its button out through `pick`; the caller lays both out. The
// button's object name derives from the field's: outlineColour gives outlineColourPick.
QLineEdit *MoreStylesDialog::colourfield(const QString &name, QToolButton **pick)
{
    auto *field = new QLineEdit(this);
    field->setObjectName(name);
    field->setPlaceholderText(QStringLiteral("#RRGGBB"));
    *pick = new QToolButton(this);
    (*pick)->setObjectName(name + QStringLiteral("Pick"));
    (*pick)->setText(QStringLiteral("选择…"));
    connect(*pick, &QToolButton::clicked, this, [this, field] { pickcolour(field); });
    return field;
}

// The colour dialog opens over this one and answers by its signal: no
// event loop of its own.
void MoreStylesDialog::pickcolour(QLineEdit *field)
{
    // Text that is not a colour opens the picker at white.
    auto *picker = new QColorDialog(QColor(SubtitleLooks::colourtext(field->text()).value_or(QStringLiteral("#FFFFFF"))), this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // The field is the connection's context, so the connection ends with it. HexRgb leaves out
    // alpha, and a picked pure red is written as #FF0000, the form the placeholder shows.
    connect(picker, &QColorDialog::colorSelected, field,
            [field](const QColor &colour) { field->setText(colour.name(QColor::HexRgb).toUpper()); });
    picker->open();
}

// The box replaces the outline, so just one of the two groups can be edited at a time. Disabled
// fields keep their values, and look() still reads them.
void MoreStylesDialog::followbox()
{
    const bool box = m_box->isChecked();
    m_outlineColour->setEnabled(!box);
    m_outlinePick->setEnabled(!box);
    m_boxColour->setEnabled(box);
    m_boxPick->setEnabled(box);
    m_boxOpacity->setEnabled(box);
}

SubtitleLook MoreStylesDialog::look() const
{
    SubtitleLook look;
    look.outline_width = m_outlineWidth->value();
    // A colour that cannot be read falls back to the one the dialog was opened with. After
    // accept() both colours have passed the same check, so this matters only when look() is called
    // without it.
    look.outline_colour = SubtitleLooks::colourtext(m_outlineColour->text()).value_or(m_opened.outline_colour);
    look.shadow_depth = m_shadowDepth->value();
    look.box = m_box->isChecked();
    look.box_colour = SubtitleLooks::colourtext(m_boxColour->text()).value_or(m_opened.box_colour);
    look.box_opacity = m_boxOpacity->value();
    look.vertical_margin = m_verticalMargin->value();
    return look;
}

void MoreStylesDialog::setlook(const SubtitleLook &look)
{
    m_outlineWidth->setValue(look.outline_width);
    m_outlineColour->setText(look.outline_colour);
    m_shadowDepth->setValue(look.shadow_depth);
    m_box->setChecked(look.box);
    m_boxColour->setText(look.box_colour);
    m_boxOpacity->setValue(look.box_opacity);
    m_verticalMargin->setValue(look.vertical_margin);
    // Needed although toggled is connected: setChecked emits it only on a change. A new dialog
    // given a look without the box would otherwise start with the box colour and opacity enabled.
    followbox();
    m_problem->hide();
}

// Returning before QDialog::accept keeps the dialog open and the accepted signal unsent, so the
// owner does not read a look with an unreadable colour. Both colours are checked, the disabled one
// too, and the first bad one is reported.
void MoreStylesDialog::accept()
{
    for (QLineEdit *field : {m_outlineColour, m_boxColour}) {
        if (SubtitleLooks::colourtext(field->text()))
            continue;
        m_problem->setText(QStringLiteral("颜色“%1”无法识别：请写作 #RRGGBB，或 %2")
                               .arg(field->text(), SubtitleLooks::colournames()));
        m_problem->show();
        field->setFocus();
        return;
    }
    QDialog::accept();
}

MoreStyles::MoreStyles(QWidget *window, NoticeBar *notices, const SubtitleLook &look, QString settingsPath)
    : m_window(window)
    , m_notices(notices)
    , m_look(look)
    , m_settingsPath(std::move(settingsPath))
{
}

void MoreStyles::setlook(const SubtitleLook &look)
{
    if (look == m_look)
        return;
    // Only the values that changed reach the file, as with 设置.
    const SettingValues before = Settings::lookValues(m_look);
    // Entries equal before and after are dropped: if only the vertical margin changed, the values
    // that stayed the same are not written again. The loop walks `before` while removing from
    // `values`, so its iterator stays valid.
    SettingValues values = Settings::lookValues(look);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (values.value(it.key()) == it.value())
            values.remove(it.key());
    // Replaced only after the old values were taken from it above. The change is announced before
    // the save, so a failed write costs only the file entry, not the look in use.
    m_look = look;
    emit changed();
    // Without a settings path the look lasts only as long as this object.
    if (m_settingsPath.isEmpty())
        return;
    try {
        Settings::save(m_settingsPath, values);
    } catch (const SettingsError &error) {
        m_notices->setnotice(QStringLiteral("样式未能保存到设置文件，本次仍然有效"), QString::fromUtf8(error.what()));
    }
}

void MoreStyles::openstyles()
{
    // A dialog that has just been closed goes on its own.
    if (m_dialog && m_dialog->isVisible()) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    m_dialog = new MoreStylesDialog(m_look, m_window);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The lambda holds this very dialog, so it reads the one that was accepted whatever m_dialog
    // points to by then. Deletion on close is deferred to the event loop, so the fields still
    // exist when accepted is sent.
    MoreStylesDialog *dialog = m_dialog;
    connect(dialog, &QDialog::accepted, this, [this, dialog] { setlook(dialog->look()); });
    m_dialog->open();
}

// Unlike setlook, announces even an equal look and leaves the settings file alone.
void MoreStyles::takelook(const SubtitleLook &look)
{
    m_look = look;
    emit changed();
}
