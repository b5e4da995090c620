// The encoder controls and service tools of an application started in its own folder, against the
// stand-in unit, with a site that serves a handful of Indiana counties.
#pragma once

#include <string>
#include <vector>

#include "alerts/ops/encoder_ops.h"
#include "alerts/ops/terminal_ops.h"
#include "encoder_handlers.h"
#include "link/frames.h"
#include "link/link_fixture.h"

namespace ondrel {

inline constexpr std::uint32_t kMarionIn = 18097;

// Adams, Allen, ... : enough counties to reach 32 checks.
inline std::vector<std::uint32_t> indiana_counties(int n) {
    std::vector<std::uint32_t> codes;
    for (int i = 0; i < n; ++i) codes.push_back(18001 + 2 * static_cast<std::uint32_t>(i));
    return codes;
}

class AlertTest : public LinkTest {
protected:
    void SetUp() override {
        app.start();
        LinkTest::SetUp();
        c("edit_comm_password").setText("1234");
        std::vector<std::uint32_t> codes = indiana_counties(33);
        codes.push_back(kMarionIn);
        for (std::uint32_t code : codes)
            ctx().cfg().counties.put_entry(CountyEntry{code, static_cast<std::uint16_t>(code / 1000), 0, {}});
        bind_encoder_controls(ctx());
        bind_terminal_page(ctx());
    }

    sim::SimEncoder& encoder() { return sim::encoder_state(engine()); }

    std::vector<sim::Request> requests_of(CommandCode code) const {
        std::vector<sim::Request> r;
        for (const auto& q : unit->engine().requests())
            if (q.code == code) r.push_back(q);
        return r;
    }
    // The codes the unit received, without the connection's own (probe, versions, log-on, log-off).
    std::vector<CommandCode> commands() const {
        std::vector<CommandCode> r;
        for (const auto& q : unit->engine().requests())
            if (q.code != cmd::kProbe && q.code != cmd::kQueryVersions && q.code != cmd::kLogOn &&
                q.code != cmd::kLogOff && q.code != cmd::kCardVersion && q.code != cmd::kCardHardwareAddress &&
                q.code != cmd::kCardProbe && q.code != cmd::kQueryOlderVersions && q.code != cmd::kSerialSpeed)
                r.push_back(q.code);
        return r;
    }
    // The payload as sent: binary payloads arrive padded with zeros to whole words.
    static std::string sent_hex(const sim::Request& r, std::size_t length) {
        for (std::size_t i = length; i < r.payload.size(); ++i)
            if (r.payload[i] != 0) return "padding not zero: " + hex_digits(r.payload);
        if (r.payload.size() < length) return "short: " + hex_digits(r.payload);
        return hex_digits(ByteSpan(r.payload).first(length));
    }
    static std::string hex_of(const std::string& text) { return hex_digits(Bytes(text.begin(), text.end())); }

    // Checks the counties at these list positions, one click each, as the operator would.
    void check_counties(const std::vector<int>& rows) {
        Component& list = c("cblist_encode_fips");
        for (int row : rows) {
            QList<int> checked = list.selected();
            checked.append(row);
            list.setSelected(checked);
            list.setItemIndex(row);
            click_encoder_co(ctx());
        }
    }
    int row_of(const QString& item_start) {
        const QStringList items = c("cblist_encode_fips").lines();
        for (int i = 0; i < items.size(); ++i)
            if (items[i].startsWith(item_start)) return i;
        return -1;
    }
    // The state the page control and the busy dialog must be left in, however the press ended.
    void expect_cleaned_up() {
        EXPECT_TRUE(c("pgcMain").enabled());
        EXPECT_FALSE(c("pnlULoad").visible());
        EXPECT_FALSE(c("Tondrel_dialog_wnd").visible());
        EXPECT_TRUE(engine().sessions().empty()) << "a session was left open";
    }
};

}  // namespace ondrel
