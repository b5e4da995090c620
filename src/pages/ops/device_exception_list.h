// An exception channel list of the SCTE-18 panels (in-band and NDS descriptor channels, the
// recipient's J-STD-042 exceptions): "Add" appends the values of the panel's spins up to the list's
// limit, "Update" replaces the selected entry, "Delete" removes it; choosing an entry shows its values.
// The buttons act only while the editor lives, on its own copy of the entries.
#pragma once

#include <QObject>
#include <array>
#include <functional>
#include <vector>

#include "core/ops/app_context.h"

namespace ondrel {

using ExceptionEntry = std::array<std::uint16_t, 3>;

struct ExceptionListSpec {
    QString list, add, update, remove;
    std::size_t limit;
    std::function<ExceptionEntry(AppContext&)> read;              // the entry the spins describe
    std::function<void(AppContext&, const ExceptionEntry&)> show;  // into the spins
    std::function<QString(const ExceptionEntry&)> text;
};

class ExceptionListEditor : public QObject {
public:
    ExceptionListEditor(AppContext& ctx, ExceptionListSpec spec, std::vector<ExceptionEntry> entries);
    const std::vector<ExceptionEntry>& entries() const { return entries_; }

    void add();
    void update();
    void remove();

private:
    void show_lines();
    int selected() const;

    AppContext& ctx_;
    ExceptionListSpec spec_;
    std::vector<ExceptionEntry> entries_;
    int shown_ = -1;
};

// Declares the list, its three buttons (captioned "Add", "Update", "Delete").
void declare_exception_list(AppContext& ctx, const ExceptionListSpec& spec);

}  // namespace ondrel
