// The panels a SCTE-18 recipient's editor opens over its own: the descriptor panel, the J-STD-042
// exception panel and the location panel. Each edits the recipient copy the recipient panel holds, so
// cancelling the recipient panel drops their changes too. While one of them is open the recipient
// panel is hidden (the dialog shows one panel at a time) and comes back when it closes.
#pragma once

#include <QString>

#include "core/ops/app_context.h"
#include "config/scte18.h"

namespace ondrel {

inline const QString kScte18DescriptorTitle = "SCTE-18 Descriptor";
inline const QString kScte18ExceptionTitle = "SCTE-18 Exceptions";
inline const QString kExceptionLimitMessage =
    "Cannot add any more Exceptions\nMaximum number of Exceptions has been reached";
inline const QString kExceptionUpdateMessage = "Error encountered while updating the Exception";

// The items of `combo_scte18_descriptor`: "Add Descriptor", then one per filled slot.
void show_scte18_descriptor_choices(AppContext& ctx, const Scte18Recipient& r);

// `btn_scte18_descriptors`: edits the slot chosen in `combo_scte18_descriptor` (or a new one).
void click_scte18_descriptors(AppContext& ctx, Scte18Recipient& r);
// `btn_scte18_exceptions`: edits the recipient's ANSI J-STD-042 exception channels.
void click_scte18_exceptions(AppContext& ctx, Scte18Recipient& r);
// `btn_scte18_fips`: edits the locations the recipient serves.
void click_scte18_fips(AppContext& ctx, Scte18Recipient& r);

// The shown text of each kind of exception entry.
QString inband_exception_text(std::uint16_t rf, std::uint16_t program);
QString nds_exception_text(const std::array<std::uint16_t, 3>& ids);
QString scte18_exception_text(const Scte18Exception& e);

// Declare the three panels' components and connect what does not depend on the recipient.
void wire_scte18_sub_panels(AppContext& ctx);
void wire_scte18_descriptor_panel(AppContext& ctx);

}  // namespace ondrel
