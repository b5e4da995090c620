// A started application with a current site, talking to the stand-in unit that holds a configuration
// of its own; the operations' pauses are zero.
#pragma once

#include <gtest/gtest.h>

#include "config_handlers.h"
#include "link/link_fixture.h"
#include "sites/ops/site_ops.h"
#include "transfer/ops/config_transfer.h"
#include "transfer/transfer_codes.h"

namespace ondrel {

// Fills every table of a configuration to the brim, with values that differ from the defaults.
void fill_full_config(SiteConfig& cfg, std::uint32_t seed);
// Every block that travels to the unit, in its file form (users without scrambling).
std::vector<std::pair<std::string, Bytes>> unit_blocks(const SiteConfig& cfg);

class TransferTest : public LinkTest {
protected:
    void SetUp() override {
        transfer_pauses() = TransferPauses{0, 0, 0};
        app.start();
        switch_site(ctx(), "Alpha");
        LinkTest::SetUp();
    }

    // A unit over TCP (the password 1234 typed on the main page).
    void tcp_config_unit(sim::UnitOptions o = {}) {
        tcp_unit(std::move(o));
        c("edit_comm_password").setText("1234");
    }
    void serial_config_unit(sim::UnitOptions o = {}) {
        serial_unit(std::move(o));
        c("edit_comm_password").setText("1234");
    }
    // After a site switch: the transport of the unit again.
    void reselect(bool tcp) {
        if (tcp) {
            select_transport(ctx(), "Ethernet TCP Port");
            c("edit_comm_ip").setText("127.0.0.1");
            c("spin_comm_tcp_port").setPosition(tcp_port);
        } else {
            select_transport(ctx(), "Direct to COM" + QString::number(kTestPort));
        }
        c("edit_comm_password").setText("1234");
    }
    sim::UnitConfigState& unit_state() { return sim::unit_config(engine()); }
    SiteConfig& unit_cfg() { return unit_state().config; }

    // The requests after log-on up to log-off (the operation's own steps).
    std::vector<sim::Request> steps() const;
    std::vector<CommandCode> step_codes() const;
    std::vector<QString> texts() const {
        std::vector<QString> t;
        for (const auto& m : app.op.messages) t.push_back(m.text);
        return t;
    }
};

}  // namespace ondrel
