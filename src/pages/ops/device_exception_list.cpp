#include "pages/ops/device_exception_list.h"

#include "pages/ops/device_scte18_panels.h"

namespace ondrel {

ExceptionListEditor::ExceptionListEditor(AppContext& ctx, ExceptionListSpec spec, std::vector<ExceptionEntry> entries)
    : ctx_(ctx), spec_(std::move(spec)), entries_(std::move(entries)) {
    if (entries_.size() > spec_.limit) entries_.resize(spec_.limit);
    Component& list = ctx_.c(spec_.list);
    list.setMultiSelect(false);
    show_lines();
    list.setItemIndex(-1);
    connect(&ctx_.c(spec_.add), &Component::clicked, this, [this] { add(); });
    connect(&ctx_.c(spec_.update), &Component::clicked, this, [this] { update(); });
    connect(&ctx_.c(spec_.remove), &Component::clicked, this, [this] { remove(); });
    // Choosing an entry puts its values into the spins, ready for "Update".
    connect(&list, &Component::changed, this, [this] {
        const int row = selected();
        if (row == shown_) return;
        shown_ = row;
        if (row >= 0) spec_.show(ctx_, entries_[static_cast<std::size_t>(row)]);
    });
}

int ExceptionListEditor::selected() const {
    const int row = ctx_.c(spec_.list).itemIndex();
    return row >= 0 && row < static_cast<int>(entries_.size()) ? row : -1;
}

void ExceptionListEditor::show_lines() {
    QStringList lines;
    for (const ExceptionEntry& e : entries_) lines << spec_.text(e);
    ctx_.c(spec_.list).setLines(lines);
}

void ExceptionListEditor::add() {
    if (entries_.size() >= spec_.limit) {
        if (ctx_.op) ctx_.op->message(kExceptionLimitMessage, kScte18ExceptionTitle, Operator::Icon::Warning);
        return;
    }
    entries_.push_back(spec_.read(ctx_));
    show_lines();
    shown_ = static_cast<int>(entries_.size()) - 1;
    ctx_.c(spec_.list).setItemIndex(shown_);
}

void ExceptionListEditor::update() {
    const int row = selected();
    if (row < 0) {
        if (ctx_.op) ctx_.op->message(kExceptionUpdateMessage, kScte18ExceptionTitle, Operator::Icon::Error);
        return;
    }
    entries_[static_cast<std::size_t>(row)] = spec_.read(ctx_);
    show_lines();
}

void ExceptionListEditor::remove() {
    const int row = selected();
    if (row < 0) return;
    entries_.erase(entries_.begin() + row);
    show_lines();
    shown_ = -1;
    ctx_.c(spec_.list).setItemIndex(-1);
}

void declare_exception_list(AppContext& ctx, const ExceptionListSpec& spec) {
    ctx.vm.declare({spec.list, spec.add, spec.update, spec.remove});
    ctx.c(spec.add).setCaption("Add");
    ctx.c(spec.update).setCaption("Update");
    ctx.c(spec.remove).setCaption("Delete");
}

}  // namespace ondrel
