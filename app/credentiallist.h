#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The recognition service's keys as the 设置 dialog edits them: one line per
// pair (App key, Secret key, 删除), 添加一对 for another, and 显示密钥, off
// by default, which shows the secrets instead of dots.
class CredentialList : public QWidget {
    Q_OBJECT
public:
    explicit CredentialList(QWidget *parent = nullptr);

    // The setting's value: "appkey:secretkey" entries joined by commas. Each
    // entry becomes one pair; one without a colon is all App key.
    void setvalue(const QString &value);
    // The pairs as entered, blanks around each key trimmed; a pair left
    // wholly empty is no entry.
    QString value() const;

    int count() const { return int(m_pairs.size()); }
    QLineEdit *appkey(int pair) const { return m_pairs.at(pair).appkey; }
    QLineEdit *secret(int pair) const { return m_pairs.at(pair).secret; }
    // A new pair at the end, with the App key ready for typing.
    void addpair(const QString &appkey = {}, const QString &secret = {});
    void removepair(int pair);

    bool secretsshown() const;
    void showsecrets(bool shown);

signals:
    void edited();

private:
    struct Pair {
        QWidget *line = nullptr;
        QLineEdit *appkey = nullptr;
        QLineEdit *secret = nullptr;
        QPushButton *remove = nullptr;
    };
    void renumber();

    QVBoxLayout *m_lines = nullptr;
    QCheckBox *m_show = nullptr;
    QPushButton *m_add = nullptr;
    QList<Pair> m_pairs;
};
