// The Prismet page's display settings shared by every vision overlay device, and the volume of the
// network card's digital audio files. The device list is edited with the network device editor.
#include "pages/ops/pages.h"

namespace ondrel {
namespace {

// A check box over one bit of the shared display flags. Reading tests the bit. Writing sets or
// clears only that bit, so the other flags survive, and any nonzero control value counts as
// checked.
PageField display_flag(const QString& name, const QString& cli, std::uint32_t bit) {
    return check_field(
        name, vision_of, cli, [bit](const SiteConfig& c) { return (c.vision.display.flags & bit) != 0; },
        [bit](SiteConfig& c, const QVariant& v) {
            auto& f = c.vision.display.flags;
            f = v.toInt() ? (f | bit) : (f & ~bit);
        });
}

// A spin over one 32-bit member of the display entry, chosen by member pointer. Reading widens the
// value to qint64, so a large stored value does not turn negative. Writing stores the control
// value as unsigned.
PageField display_number(const QString& name, const QString& cli, int min, int max, std::uint32_t VisionEntry::*member) {
    return spin_field(
        name, vision_of, cli, min, max,
        [member](const SiteConfig& c) { return static_cast<qint64>(c.vision.display.*member); },
        [member](SiteConfig& c, const QVariant& v) { c.vision.display.*member = v.toUInt(); });
}

}  // namespace

SettingsPage prismet_page() {
    SettingsPage page;
    page.tab = "tab_prismet";
    page.other_components = {"list_vision_devices"};
    page.fields = {
        display_flag("cb_vision_bold", "vision.display.bold", VisionEntry::kFlagBold),
        display_flag("cb_vision_images_on_top", "vision.display.images_on_top", VisionEntry::kFlagImagesOnTop),
        check_field("cb_vision_static_text", vision_of, "vision.display.show_static_text",
                    [](const SiteConfig& c) { return c.vision.display.show_static_text != 0; },
                    [](SiteConfig& c, const QVariant& v) { c.vision.display.show_static_text = v.toUInt(); }),
        display_number("spin_vision_crawl_speed", "vision.display.crawl_speed", 1, 10, &VisionEntry::crawl_speed),
        display_number("spin_vision_crawl_repeats", "vision.display.crawl_repeats", 1, 99, &VisionEntry::crawl_repeats),
        spin_field("volDIG", network_card_of, "network_card.audio_file.volume", -512, 0,
                   [](const SiteConfig& c) { return -static_cast<int>(c.network_card.audio_file.volume); },
                   [](SiteConfig& c, const QVariant& v) {
                       // The volume is stored as a positive attenuation and shown negated. A
                       // stored 100 reads as -100, and a spin value of -100 writes back 100. The
                       // spin range -512..0 therefore covers stored values 0..512.
                       c.network_card.audio_file.volume = static_cast<std::uint32_t>(-v.toInt());
                   }),
    };
    return page;
}

}  // namespace ondrel
