// The one seam through which operations speak to the operator: message boxes, questions and file
// dialogs. The Qt windows answer with real dialogs, the command-line tool from its options, and the
// tests with a scripted operator that records every message.
#pragma once

#include <QString>
#include <string>
#include <vector>

namespace ondrel {

class Operator {
public:
    enum class Icon { Information, Warning, Error, Question };

    virtual ~Operator() = default;
    virtual void message(const QString& text, const QString& title, Icon icon = Icon::Information) = 0;
    virtual bool ask_ok_cancel(const QString& text, const QString& title) = 0;
    virtual bool ask_yes_no(const QString& text, const QString& title) = 0;
    // The same question where Yes is the safe answer and the dialog's default button.
    virtual bool ask_yes_no_default_yes(const QString& text, const QString& title) { return ask_yes_no(text, title); }
    // An empty result means the dialog was cancelled.
    virtual QString choose_open_file(const QString& title, const QString& filter, const QString& folder) = 0;
    virtual QString choose_save_file(const QString& title, const QString& filter, const QString& folder) = 0;
    // Defaults are about to go into a unit or a site in place of blocks that a configuration file lacked
    // or held damaged (named by their stable names). The windows ask (OK/Cancel); the command line takes
    // only what its --allow-defaults names.
    virtual bool accept_default_blocks(const std::vector<std::string>& blocks, const QString& text,
                                       const QString& title) {
        (void)blocks;
        return ask_ok_cancel(text, title);
    }
    // A modal panel of the message dialog was shown and the operation now waits for the operator
    // (the panel's accept button Tag becomes non-zero). Front ends without windows act here.
    virtual void panel_shown(const QString& panel) { (void)panel; }
};

}  // namespace ondrel
