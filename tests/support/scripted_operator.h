// The tests' operator: answers questions from a script, acts on modal panels when they show, and
// records every message with its title.
#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "core/ops/operator.h"

namespace ondrel::testing {

class ScriptedOperator : public Operator {
public:
    struct Said {
        QString text;
        QString title;
        Icon icon;
    };

    std::vector<Said> messages;         // every message box and question, in order
    std::deque<bool> answers;           // answers to OK/Cancel and Yes/No questions (empty: cancel / no)
    std::deque<QString> files;          // answers to file dialogs (empty: cancelled)
    // Actions run, in order, each time a modal panel shows; each action works on the view model the way
    // the operator would (select an item, type a name, press a button). A panel that shows with no
    // action left fails the test at once, naming the panel, and throws out of the operation.
    std::deque<std::function<void(const QString& panel)>> on_panel;
    // The test acts on modal panels through the real widgets itself (window tests): a panel without a
    // scripted action is then expected, not a forgotten script.
    bool panels_through_widgets = false;

    void message(const QString& text, const QString& title, Icon icon) override;
    bool ask_ok_cancel(const QString& text, const QString& title) override;
    bool ask_yes_no(const QString& text, const QString& title) override;
    QString choose_open_file(const QString& title, const QString& filter, const QString& folder) override;
    QString choose_save_file(const QString& title, const QString& filter, const QString& folder) override;
    void panel_shown(const QString& panel) override;

    // Titles of everything said, for compact assertions.
    std::vector<QString> titles() const;

private:
    bool next_answer(const QString& text, const QString& title);
};

}  // namespace ondrel::testing
