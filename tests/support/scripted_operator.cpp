/*
 * Plays the operator from the test's queues. Each question, file dialog and panel takes the front
 * of its own queue, and every message and question lands in messages in the order it was said. An
 * empty queue answers false or an empty path.
 */
#include "support/scripted_operator.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace ondrel::testing {

void ScriptedOperator::message(const QString& text, const QString& title, Icon icon) {
    messages.push_back({text, title, icon});
}

// Recorded with the Question icon before answering, so titles() lists questions too.
bool ScriptedOperator::next_answer(const QString& text, const QString& title) {
    messages.push_back({text, title, Icon::Question});
    if (answers.empty()) return false;
    bool a = answers.front();
    answers.pop_front();
    return a;
}

bool ScriptedOperator::ask_ok_cancel(const QString& text, const QString& title) { return next_answer(text, title); }
bool ScriptedOperator::ask_yes_no(const QString& text, const QString& title) { return next_answer(text, title); }

QString ScriptedOperator::choose_open_file(const QString&, const QString&, const QString&) {
    if (files.empty()) return {};
    QString f = files.front();
    files.pop_front();
    return f;
}

// Shares the files queue with open dialogs, so a test lists both kinds of answer in call order.
QString ScriptedOperator::choose_save_file(const QString& title, const QString& filter, const QString& folder) {
    return choose_open_file(title, filter, folder);
}

void ScriptedOperator::panel_shown(const QString& panel) {
    // When the test drives panels through widgets, a panel with no scripted action is left to it.
    if (on_panel.empty() && panels_through_widgets) return;
    if (on_panel.empty()) {
        // Nobody would ever close the panel: the operation would wait for the test's time-out.
        const std::string what = "modal panel '" + panel.toStdString() +
                                 "' showed, but the test scripted no action for it (push one onto on_panel)";
        ADD_FAILURE() << what;
        throw std::logic_error(what);
    }
    // Popped now, though it runs later from the event loop, so a panel that shows in the meantime
    // takes the next action.
    auto action = std::move(on_panel.front());
    on_panel.pop_front();
    // The operator acts once the operation is waiting, as a person would.
    QTimer::singleShot(0, [action = std::move(action), panel] { action(panel); });
}

std::vector<QString> ScriptedOperator::titles() const {
    std::vector<QString> t;
    for (const auto& m : messages) t.push_back(m.title);
    return t;
}

}  // namespace ondrel::testing
