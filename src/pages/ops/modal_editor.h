// The modal editor protocol of the list pages: a panel of the editor dialog is shown with the page
// control disabled; the operation waits (in the event loop) for the panel's accept button Tag to turn
// non-zero; an accepted record that does not validate shows the list's message and the editor stays
// open. Hiding the panel and re-enabling the pages happen on every way out.
#pragma once

#include <QString>
#include <functional>

#include "core/ops/app_context.h"

namespace ondrel {

inline const QString kEndecEditorDialog = "Twnd_endec_cfg_gui";

struct EditorPanel {
    QString panel;
    QString accept;
    QString cancel;
    QString dialog = kEndecEditorDialog;
};

// Connects the panel's accept and cancel buttons to the accept button's Tag.
void wire_editor_panel(AppContext& ctx, const EditorPanel& p);

class EditorSession {
public:
    EditorSession(AppContext& ctx, const EditorPanel& p);
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    // Waits for the operator. On accept, take_back() validates and takes the record back; when it
    // refuses, the message is shown and the wait goes on. True when accepted and taken back.
    // confirm, when given, runs after a successful take_back: false (the operator wants to go on
    // editing) keeps the panel open without a message.
    bool run(const std::function<bool()>& take_back, const QString& error_text, const QString& error_title,
             const std::function<bool()>& confirm = {});

private:
    AppContext& ctx_;
    EditorPanel p_;
};

// The selected data row of a grid (ItemIndex within Lines), or -1.
int selected_row(AppContext& ctx, const QString& grid);
// A cell of a grid row.
QString grid_cell(AppContext& ctx, const QString& grid, int row, int column);

// Calls on_enter / on_delete when a front end reports the Enter or Delete key on the component through
// its dynamic property "KeyPressed" (which is reset once handled).
void wire_grid_keys(AppContext& ctx, const QString& grid, std::function<void()> on_enter,
                    std::function<void()> on_delete);

}  // namespace ondrel
