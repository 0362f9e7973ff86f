/*
 * Keeps a window's actions enabled or disabled as the program's situation changes. A rule pairs an
 * action with a test, and refresh() asks the look function once, then runs each rule on that one
 * answer. Where a rule has refusal shortcuts, they are switched the opposite way to their action.
 * The function at the end sets up the window's rules and connects the table, the undo history and
 * the job runner to refresh().
 */
#include "actionstates.h"

#include "jobrunner.h"
#include "previewsession.h"
#include "subtitletable.h"
#include "windowcontext.h"

#include <QAction>
#include <QUndoStack>
#include <QShortcut>
#include <QWidget>

ActionStates::ActionStates(QWidget *window, Look look, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_look(std::move(look))
{
}

void ActionStates::add(const QString &name, Allowed allowed, std::function<void()> refuse)
{
    // The search covers nested children too. A name the window lacks is skipped without a message.
    auto *action = m_window->findChild<QAction *>(name);
    if (action == nullptr)
        return;
    Rule rule{action, allowed, {}};
    if (refuse) {
        // Qt leaves a disabled action's keys out of its shortcut map, so that
        // only these answer them then.
        for (const QKeySequence &key : action->shortcuts()) {
            // The keys are copied now, so shortcuts given to the action after this call get no
            // refusal.
            auto *refusal = new QShortcut(key, m_window);
            refusal->setContext(action->shortcutContext());
            // It starts disabled because Qt treats two enabled shortcuts on one key as ambiguous,
            // and then neither runs normally.
            refusal->setEnabled(false);
            QObject::connect(refusal, &QShortcut::activated, this, refuse);
            rule.refusals.append(refusal);
        }
    }
    m_rules.append(rule);
    refresh();
}

void ActionStates::refresh()
{
    const ActionSituation situation = m_look();
    for (const Rule &rule : std::as_const(m_rules)) {
        const bool enabled = rule.allowed(situation);
        // With no generation and rows = 0, actionInsertRow is enabled and actionDeleteRow is not,
        // so only the latter's refusal shortcuts are on.
        rule.action->setEnabled(enabled);
        for (QShortcut *refusal : rule.refusals)
            refusal->setEnabled(!enabled);
    }
}

std::unique_ptr<ActionStates> windowactionstates(QWidget *window, const WindowContext &context,
                                                 std::function<bool()> video)
{
    // The pointers are copied out because the lambda below outlives this call, and the context
    // reference may not.
    SubtitleTable *table = context.table;
    JobRunner *jobs = context.jobs;
    auto states = std::make_unique<ActionStates>(window, [table, jobs, video] {
        ActionSituation s;
        s.job = jobs->running();
        s.generation = table->locked();
        s.rows = table->rowcount();
        s.video = video();
        s.canUndo = table->history()->canUndo();
        s.canRedo = table->history()->canRedo();
        return s;
    });
    // While a generation holds the table, the table says why it takes no edit.
    const auto locked = [table] { table->allowedit(); };
    states->add(QStringLiteral("actionImport"), ActionStates::notgenerating, locked);
    states->add(QStringLiteral("actionExport"), ActionStates::hasrows);
    states->add(QStringLiteral("actionInsertRow"), ActionStates::notgenerating, locked);
    states->add(QStringLiteral("actionDeleteRow"), ActionStates::rowsfree, locked);
    states->add(QStringLiteral("actionUndo"), ActionStates::undoable, locked);
    states->add(QStringLiteral("actionRedo"), ActionStates::redoable, locked);
    // Without a video the preview says what to do first.
    PreviewSession *preview = context.preview;
    states->add(QStringLiteral("actionPreview"), ActionStates::hasvideo, [preview] { preview->previewsubtitles(); });
    states->add(QStringLiteral("actionCancel"), ActionStates::jobrunning);

    // The object stays at this address when the unique_ptr is returned, and its connections end
    // with it.
    ActionStates *watcher = states.get();
    QObject::connect(table, &SubtitleTable::changed, watcher, &ActionStates::refresh);
    QObject::connect(table, &SubtitleTable::lockchanged, watcher, &ActionStates::refresh);
    QObject::connect(table->history(), &QUndoStack::canUndoChanged, watcher, &ActionStates::refresh);
    QObject::connect(table->history(), &QUndoStack::canRedoChanged, watcher, &ActionStates::refresh);
    QObject::connect(jobs, &JobRunner::runningchanged, watcher, &ActionStates::refresh);
    return states;
}
