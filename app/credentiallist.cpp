/*
 * Edits a comma-separated list of key pairs as lines of two fields and a delete button. setvalue
 * parses the text into lines and value builds it again from whatever the fields hold, so the
 * widgets are the only store. Adding, deleting or typing by the user emits edited; setvalue,
 * addpair and removepair called from code stay silent. Whenever a line comes or goes, renumber
 * brings the names back in step with the positions.
 */
#include "credentiallist.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

CredentialList::CredentialList(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_lines = new QVBoxLayout;
    m_lines->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_lines);

    auto *buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("添加一对"), this);
    m_add->setObjectName(QStringLiteral("addPair"));
    m_show = new QCheckBox(QStringLiteral("显示密钥"), this);
    m_show->setObjectName(QStringLiteral("showSecrets"));
    buttons->addWidget(m_add);
    buttons->addWidget(m_show);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // The signal is emitted here and not in addpair, because setvalue also uses addpair while
    // loading.
    connect(m_add, &QPushButton::clicked, this, [this] {
        addpair();
        emit edited();
    });
    connect(m_show, &QCheckBox::toggled, this, &CredentialList::showsecrets);
}

void CredentialList::setvalue(const QString &value)
{
    // Removing from the end keeps the remaining indexes valid as the list shrinks.
    while (!m_pairs.isEmpty())
        removepair(int(m_pairs.size()) - 1);
    for (const QString &entry : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (entry.trimmed().isEmpty())
            continue;
        // Splits at the first colon only, so "a:b:c" gives the key "a" and the secret "b:c".
        const int colon = entry.indexOf(QLatin1Char(':'));
        if (colon < 0)
            addpair(entry.trimmed());
        else
            addpair(entry.left(colon).trimmed(), entry.mid(colon + 1).trimmed());
    }
    if (m_pairs.isEmpty())
        addpair(); // room to type the first pair
}

QString CredentialList::value() const
{
    QStringList entries;
    for (const Pair &pair : m_pairs) {
        const QString key = pair.appkey->text().trimmed();
        const QString secret = pair.secret->text().trimmed();
        // A half-filled pair is kept: a key "k" without a secret becomes "k:", which setvalue
        // reads back as the same pair.
        if (key.isEmpty() && secret.isEmpty())
            continue;
        entries << key + QLatin1Char(':') + secret;
    }
    return entries.join(QLatin1Char(','));
}

void CredentialList::addpair(const QString &appkey, const QString &secret)
{
    Pair pair;
    pair.line = new QWidget(this);
    auto *layout = new QHBoxLayout(pair.line);
    layout->setContentsMargins(0, 0, 0, 0);
    pair.appkey = new QLineEdit(appkey, pair.line);
    pair.appkey->setPlaceholderText(QStringLiteral("App key"));
    pair.secret = new QLineEdit(secret, pair.line);
    pair.secret->setPlaceholderText(QStringLiteral("Secret key"));
    // A line added while secrets are showing has to match the others, so the checkbox must exist
    // before the first call.
    pair.secret->setEchoMode(secretsshown() ? QLineEdit::Normal : QLineEdit::Password);
    pair.remove = new QPushButton(QStringLiteral("删除"), pair.line);
    for (QLineEdit *edit : {pair.appkey, pair.secret}) {
        edit->setMaxLength(64);
        // textEdited fires for the user's typing and not for setText, so filling a field from code
        // does not count as an edit.
        connect(edit, &QLineEdit::textEdited, this, &CredentialList::edited);
    }
    layout->addWidget(pair.appkey, 1);
    layout->addWidget(pair.secret, 1);
    layout->addWidget(pair.remove);
    m_lines->addWidget(pair.line);
    // The handler holds the line widget and looks up its index on each click, since an index
    // stored now would go stale once an earlier pair is removed.
    QWidget *line = pair.line;
    connect(pair.remove, &QPushButton::clicked, this, [this, line] {
        for (int i = 0; i < m_pairs.size(); ++i) {
            if (m_pairs.at(i).line == line) {
                removepair(i);
                emit edited();
                return;
            }
        }
    });
    m_pairs.append(pair);
    renumber();
}

void CredentialList::removepair(int pair)
{
    // The index must be within the list; takeAt does no clamping.
    const Pair gone = m_pairs.takeAt(pair);
    m_lines->removeWidget(gone.line);
    // The call may come from the clicked signal of a button inside this line, so the widget must
    // outlive the handler. Hiding it keeps it out of sight until the event loop deletes it.
    gone.line->deleteLater();
    gone.line->hide();
    renumber();
}

bool CredentialList::secretsshown() const
{
    return m_show->isChecked();
}

void CredentialList::showsecrets(bool shown)
{
    // setChecked emits toggled only on a change, so the nested call finds the states equal and the
    // recursion ends there.
    if (m_show->isChecked() != shown)
        m_show->setChecked(shown); // comes back here through toggled
    for (const Pair &pair : std::as_const(m_pairs))
        pair.secret->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
}

void CredentialList::renumber()
{
    // Names count from 1 by position: after the first of three pairs is removed, the old appkey_2
    // becomes appkey_1.
    for (int i = 0; i < m_pairs.size(); ++i) {
        const Pair &pair = m_pairs.at(i);
        const QString n = QString::number(i + 1);
        pair.appkey->setObjectName(QStringLiteral("appkey_") + n);
        pair.secret->setObjectName(QStringLiteral("secret_") + n);
        pair.remove->setObjectName(QStringLiteral("removePair_") + n);
        pair.appkey->setAccessibleName(QStringLiteral("第 %1 对 App key").arg(n));
        pair.secret->setAccessibleName(QStringLiteral("第 %1 对 Secret key").arg(n));
        pair.remove->setAccessibleName(QStringLiteral("删除第 %1 对").arg(n));
    }
}
