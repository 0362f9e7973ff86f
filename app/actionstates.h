#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include <memory>

class QAction;
class QShortcut;
class QWidget;
struct WindowContext;

// What an action's state depends on, as it stands.
struct ActionSituation {
    bool job = false;        // a job runs
    bool generation = false; // a generation runs: the table is the job's to replace
    int rows = 0;            // rows in the table
    bool video = false;      // a video is chosen
    bool canUndo = false;    // the history has a step to take back
    bool canRedo = false;    // and one to do again
};

// Decides in one place whether each of the window's actions can be used now,
// and keeps it enabled or disabled accordingly (the tool strip's buttons and
// the menus follow). The key of a disabled action is not lost: it runs the
// action's refusal, the owner's own words for why it cannot go ahead now.
class ActionStates : public QObject {
    Q_OBJECT
public:
    using Look = std::function<ActionSituation()>;
    using Allowed = bool (*)(const ActionSituation &);

    // `look` tells the situation; the actions are `window`'s, by object name.
    ActionStates(QWidget *window, Look look, QObject *parent = nullptr);

    // The action named `name` (if the window has it) is enabled when
    // `allowed` says so; while it is not, its keys run `refuse`, if given.
    void add(const QString &name, Allowed allowed, std::function<void()> refuse = {});

    // Each rule, as `add` takes it: which actions depend on what.
    static bool notgenerating(const ActionSituation &s) { return !s.generation; }
    static bool rowsfree(const ActionSituation &s) { return !s.generation && s.rows > 0; }
    static bool hasrows(const ActionSituation &s) { return s.rows > 0; }
    static bool undoable(const ActionSituation &s) { return !s.generation && s.canUndo; }
    static bool redoable(const ActionSituation &s) { return !s.generation && s.canRedo; }
    static bool hasvideo(const ActionSituation &s) { return s.video; }
    static bool jobrunning(const ActionSituation &s) { return s.job; }

public slots:
    // Looks at the situation again and sets every action's state.
    void refresh();

private:
    struct Rule {
        QAction *action = nullptr;
        Allowed allowed = nullptr;
        QList<QShortcut *> refusals; // the action's keys while it is disabled
    };

    QWidget *m_window;
    Look m_look;
    QList<Rule> m_rules;
};

// The window's rules: which of its actions wait for what, and who says why
// when one is asked for too early. `video` tells whether a video is chosen.
// Refreshed on every change of the rows, the history, the jobs and the
// table's lock; the window refreshes it when another video is chosen.
std::unique_ptr<ActionStates> windowactionstates(QWidget *window, const WindowContext &context,
                                                 std::function<bool()> video);
