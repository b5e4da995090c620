// The editing rules of a SCTE-18 recipient's four descriptor slots, as the descriptor panel applies
// them: which slot an edit opens, when a Vecima descriptor may be chosen, the custom descriptor's
// hexadecimal text, and the length checks before and after a slot is rebuilt.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "config/scte18.h"

namespace ondrel {

using Scte18Descriptors = std::array<Scte18Descriptor, Scte18Recipient::kMaxDescriptors>;

inline const std::string kDescriptorsLengthReached =
    "Cannot add SCTE-18 descriptor\nMaximum SCTE-18 Descriptors length has been reached";
inline const std::string kDescriptorsCountReached =
    "Cannot add SCTE-18 descriptor\nMaximum number of Descriptors has been reached";
inline const std::string kDescriptorsVecimaAlone =
    "Cannot add SCTE-18 descriptor\nIf using a Vecima descriptor, no other descriptors are allowed";
inline const std::string kVecimaNotSelectable =
    "Cannot select a Vecima descriptor\n\nIf using a Vecima descriptor, no other descriptors are allowed\nYou must "
    "remove all other descriptors before selcting Vecima";
inline const std::string kCustomDescriptorErrors =
    "The custom private descriptor contains errors\n\nInvalid characters have been replaced with \"*\"";
inline const std::string kDescriptorsTooLong =
    "Cannot add the SCTE-18 descriptor\nExceeds the maximum length for the SCTE-18 Descriptors";

// The editor's total: payload length + 4 of each recognised slot.
std::size_t descriptors_total(const Scte18Descriptors& d);

// The slot an "Edit" opens: the chosen one, or for "Add Descriptor" (chosen < 0) the next free one.
// Refused with the message to show.
struct SlotChoice {
    int slot = -1;
    std::string refusal;  // empty: the slot may be edited
};
SlotChoice choose_descriptor_slot(const Scte18Descriptors& d, int chosen);

// A Vecima descriptor may only stand alone, in slot 0.
bool vecima_selectable(const Scte18Descriptors& d, int slot);

// The custom descriptor text of the panel. Two or more characters must all be hexadecimal digits;
// otherwise `marked` is the text with the others replaced by "*". Four or more characters give the
// bytes of their pairs; a shorter text leaves the slot empty.
struct CustomText {
    bool ok = true;
    std::string marked;
    std::optional<Scte18Descriptor> descriptor;
};
CustomText read_custom_descriptor_text(const std::string& text);
// A custom descriptor shown as the panel's text: two upper-case hexadecimal digits per byte.
std::string custom_descriptor_text(const Scte18Descriptor& d);

// Puts the rebuilt slot in place (an empty descriptor clears it); when the total then exceeds the
// editor's limit the slot is cleared again and the message returned.
std::optional<std::string> store_descriptor(Scte18Descriptors& d, int slot, const Scte18Descriptor& rebuilt);

}  // namespace ondrel
