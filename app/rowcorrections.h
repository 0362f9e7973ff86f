#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class NoticeBar;
class QWidget;
class ScriptConverter;
class SubtitleTable;

// Corrections over many rows at once, each one step of 撤销 that holds the
// rows it changed: 应用替换表… (a replace list over every row), 转为繁体 and
// 转为简体 (OpenCC, with the regional choices) and 平移时间… (a signed
// amount of seconds to the hundredth) over the chosen rows: the selected
// ones, or all when at most one is selected. Each says on the bar what it
// did; all are refused while a generation runs.
class RowCorrections : public QObject {
    Q_OBJECT
public:
    // `window` parents the dialogs.
    RowCorrections(SubtitleTable *table, NoticeBar *notices, QWidget *window, QObject *parent = nullptr);
    ~RowCorrections() override;

public slots:
    // 应用替换表…: a file dialog, then the list over every row.
    void applyreplacelist();
    void applyreplacelistfrom(const QString &path);
    // The chosen rows' texts through one of OpenCC's conversions.
    void convertscript(const QString &name);
    // 平移时间…: a dialog for the amount, then the chosen rows moved.
    void shifttimes();
    void shiftby(qint64 millis);

private:
    // The conversion, loaded once; nothing (said on the bar) when OpenCC
    // cannot load it.
    const ScriptConverter *converter(const QString &name);

    SubtitleTable *m_table;
    NoticeBar *m_notices;
    QPointer<QWidget> m_window;
    QMap<QString, std::shared_ptr<ScriptConverter>> m_converters;
};
