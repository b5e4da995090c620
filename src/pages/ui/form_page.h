// A configuration page made from its layout file: the form is set up in a scroll area (tall pages stay
// usable on small screens) and every named widget is bound to its view-model component.
#pragma once

#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVariant>
#include <algorithm>

#include "core/ops/app_context.h"
#include "core/ui/page_binder.h"

namespace ondrel::ui {

// Conventions every page shares: memos marked "monospace" in the layout show a fixed-pitch font (logs,
// terminal); combo boxes do not widen the page to their longest item; a grid's key column (the one
// without a title) stays hidden.
inline void apply_page_conventions(QWidget* form) {
    for (auto* memo : form->findChildren<QPlainTextEdit*>())
        if (memo->property("monospace").toBool()) memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    for (auto* combo : form->findChildren<QComboBox*>()) {
        // Wide enough for its items' text, up to a limit; longer items show whole in the open list.
        int longest = 0;
        for (int i = 0; i < combo->count(); ++i) longest = std::max<int>(longest, combo->itemText(i).size());
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(std::clamp(longest, 12, 32));
    }
    for (auto* grid : form->findChildren<QTableWidget*>()) {
        grid->verticalHeader()->setVisible(false);
        grid->horizontalHeader()->setStretchLastSection(true);
        for (int i = 0; i < grid->columnCount(); ++i) {
            QTableWidgetItem* title = grid->horizontalHeaderItem(i);
            grid->setColumnHidden(i, !title || title->text().isEmpty());
        }
    }
}

// Sets the form up and binds it; rules (optional) add the page's own wiring before binding.
template <typename Form>
QWidget* make_form_page(AppContext& ctx, QWidget* parent, void (*rules)(AppContext&, QWidget* form) = nullptr) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* form = new QWidget(scroll);
    Form layout;
    layout.setupUi(form);
    apply_page_conventions(form);
    if (rules) rules(ctx, form);
    bind_named_widgets(form, ctx.vm);
    scroll->setWidget(form);
    return scroll;
}

}  // namespace ondrel::ui
