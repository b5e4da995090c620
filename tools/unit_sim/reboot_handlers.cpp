#include "reboot_handlers.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>

#include "bootloader_handlers.h"
#include "firmware/firmware_image.h"
#include "firmware/upgrade_plan.h"

namespace ondrel::sim {
namespace {

namespace fs = std::filesystem;
using namespace ondrel::firmware;

constexpr const char* kStoreKey = "reboot";
// A file written to this recently may still be arriving.
constexpr auto kSettle = std::chrono::milliseconds(100);

void install_card(UnitEngine& u, std::uint32_t version) {
    u.options().card_version = version;
    u.board().card_version = version;
}

// The card application an uploaded file holds: its image header at the front, or behind the 4 tag
// bytes; the image must be whole.
std::optional<std::uint32_t> card_image_version(const Bytes& file) {
    for (std::size_t at : {std::size_t{0}, std::size_t{4}}) {
        if (file.size() < at + kImageHeaderSize) continue;
        auto h = decode_image_header(ByteSpan(file).subspan(at, kImageHeaderSize));
        if (h && h->tag == "Salv" && h->length == file.size() - at) return h->version;
    }
    return std::nullopt;
}

void after_reset(UnitEngine& u) {
    RebootState& s = reboot_state(u);
    ++s.resets;
    s.down_until_ms = u.now_ms() + s.reboot_ms;
    if (s.pending_card_version) {
        install_card(u, *s.pending_card_version);
        s.pending_card_version.reset();
    }
}

void install(UnitEngine& u) {
    u.store()[kStoreKey] = std::make_shared<RebootState>();
    boot_loader(u).after_reset = after_reset;
    UnitEngine* engine = &u;
    u.unavailable = [engine](const Request& r) {
        check_card_uploads(*engine);
        RebootState& s = reboot_state(*engine);
        const std::int64_t now = engine->now_ms();
        return now < s.down_until_ms || (r.channel == Channel::Tcp && now < s.card_down_until_ms);
    };
}

// After the boot loader, whose resets it follows.
const SimHandlerModule reboot_module(install, 3);

}  // namespace

RebootState& reboot_state(UnitEngine& u) {
    return *std::any_cast<std::shared_ptr<RebootState>&>(u.store().at(kStoreKey));
}

void watch_card_uploads(UnitEngine& u, const std::string& folder) { reboot_state(u).card_folder = folder; }

void check_card_uploads(UnitEngine& u) {
    RebootState& s = reboot_state(u);
    if (s.card_folder.empty()) return;
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (const auto& item : fs::directory_iterator(s.card_folder, ec)) {
        if (!item.is_regular_file(ec)) continue;
        const std::string name = item.path().filename().string();
        const auto written = item.last_write_time(ec);
        if (ec || now - written < kSettle) continue;
        auto known = s.seen.find(name);
        if (known != s.seen.end() && known->second == written) continue;
        s.seen[name] = written;
        std::ifstream in(item.path(), std::ios::binary);
        const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto version = card_image_version(file);
        if (!version) {
            s.refused.push_back(name);
            continue;
        }
        if (u.options().card_version >= kFirstSelfInstallingCard) {
            install_card(u, *version);
            s.installed.push_back(name);
            // The card rebooted on its own when the upload ended.
            const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(now - written).count();
            s.card_down_until_ms = u.now_ms() + std::max<std::int64_t>(0, s.reboot_ms - age);
        } else {
            s.pending_card_version = version;
            s.installed.push_back(name);
        }
    }
}

}  // namespace ondrel::sim
