#pragma once

// 更多样式…: how the subtitles are drawn beyond the window's style controls
// (outline, shadow, an opaque box, the margin). The look is kept in the
// settings file, and every document the window makes (the burn-in, the
// preview, the player, 封装字幕) takes it through the window's snapshot.

#include "subtitlelook.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

class NoticeBar;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

// The dialog's controls over one look; nothing is kept until it is accepted.
class MoreStylesDialog : public QDialog {
    Q_OBJECT
public:
    explicit MoreStylesDialog(const SubtitleLook &look, QWidget *parent = nullptr);

    // The look as the controls stand; a colour that does not read keeps the
    // one the dialog opened with.
    SubtitleLook look() const;
    void setlook(const SubtitleLook &look);

    // Accepts only colours that read ("#RRGGBB" or a colour's name); a
    // wrong one is named under the controls.
    void accept() override;

private:
    QLineEdit *colourfield(const QString &name, QToolButton **pick);
    void pickcolour(QLineEdit *field);
    void followbox();

    SubtitleLook m_opened;
    QSpinBox *m_outlineWidth = nullptr;
    QLineEdit *m_outlineColour = nullptr;
    QToolButton *m_outlinePick = nullptr;
    QSpinBox *m_shadowDepth = nullptr;
    QCheckBox *m_box = nullptr;
    QLineEdit *m_boxColour = nullptr;
    QToolButton *m_boxPick = nullptr;
    QSpinBox *m_boxOpacity = nullptr;
    QSpinBox *m_verticalMargin = nullptr;
    QLabel *m_problem = nullptr;
};

// Owns the window's look: opens the dialog, keeps what it accepted and
// writes the values that changed into the settings file as 设置 does
// (Settings::save: whole, every other byte of the file kept).
class MoreStyles : public QObject {
    Q_OBJECT
public:
    // `settingsPath` is the file the look is written to; empty: kept for
    // this run only.
    MoreStyles(QWidget *window, NoticeBar *notices, const SubtitleLook &look, QString settingsPath);

    const SubtitleLook &look() const { return m_look; }
    // Takes a new look and writes what changed into the settings file; a
    // file that cannot be written, or a value start-up would refuse, is said
    // on the bar (the file left as it was), and the look applies to this run
    // all the same.
    void setlook(const SubtitleLook &look);
    // A look the settings file holds already (设置 wrote it): taken as it
    // is, nothing written.
    void takelook(const SubtitleLook &look);
    MoreStylesDialog *dialog() const { return m_dialog; }

public slots:
    // 更多样式…: the dialog over the window, which stays usable meanwhile
    // for nothing else (window-modal, no event loop of its own).
    void openstyles();

signals:
    void changed();

private:
    QWidget *m_window;
    NoticeBar *m_notices;
    SubtitleLook m_look;
    QString m_settingsPath;
    QPointer<MoreStylesDialog> m_dialog;
};
