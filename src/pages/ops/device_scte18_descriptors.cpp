#include "pages/ops/device_scte18_descriptors.h"

#include <cctype>

#include "config/ip_text.h"

namespace ondrel {
namespace {

// Above this total no descriptor may be added, and a rebuilt one may not bring it above the second.
constexpr std::size_t kAddLimit = 1089, kStoreLimit = 1087;

bool is_hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
}

}  // namespace

std::size_t descriptors_total(const Scte18Descriptors& d) {
    std::size_t total = 0;
    for (const Scte18Descriptor& s : d)
        if (s.recognised()) total += s.length() + 4u;
    return total;
}

SlotChoice choose_descriptor_slot(const Scte18Descriptors& d, int chosen) {
    SlotChoice c;
    c.slot = chosen;
    if (chosen < 0) {
        if (descriptors_total(d) > kAddLimit) {
            c.refusal = kDescriptorsLengthReached;
            return c;
        }
        c.slot = static_cast<int>(d.size());
        for (std::size_t i = 0; i < d.size(); ++i)
            if (d[i].empty()) {
                c.slot = static_cast<int>(i);
                break;
            }
    }
    if (c.slot < 0 || c.slot >= static_cast<int>(d.size())) c.refusal = kDescriptorsCountReached;
    else if (c.slot > 0 && d[0].is_vecima()) c.refusal = kDescriptorsVecimaAlone;
    return c;
}

bool vecima_selectable(const Scte18Descriptors& d, int slot) {
    if (slot != 0) return false;
    for (std::size_t i = 1; i < d.size(); ++i)
        if (!d[i].empty()) return false;
    return true;
}

CustomText read_custom_descriptor_text(const std::string& text) {
    CustomText r;
    if (text.size() >= 2) {
        r.marked = text;
        for (char& c : r.marked)
            if (!is_hex_digit(c)) {
                c = '*';
                r.ok = false;
            }
        if (!r.ok) return r;
    }
    r.marked.clear();
    if (text.size() < 4) return r;
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < text.size() && bytes.size() < Scte18Descriptor::kCustomMaxLength; i += 2)
        bytes.push_back(static_cast<std::uint8_t>(hex_value(text[i]) * 16 + hex_value(text[i + 1])));
    r.descriptor = Scte18Descriptor::custom(bytes);
    return r;
}

std::string custom_descriptor_text(const Scte18Descriptor& d) {
    std::string text;
    for (std::uint8_t b : d.payload()) text += hex_text(b, 2);
    return text;
}

std::optional<std::string> store_descriptor(Scte18Descriptors& d, int slot, const Scte18Descriptor& rebuilt) {
    if (slot < 0 || slot >= static_cast<int>(d.size())) return kDescriptorsCountReached;
    auto& s = d[static_cast<std::size_t>(slot)];
    s = rebuilt;
    if (descriptors_total(d) > kStoreLimit) {
        s = Scte18Descriptor{};
        return kDescriptorsTooLong;
    }
    return std::nullopt;
}

}  // namespace ondrel
