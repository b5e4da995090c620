// An application context talking to the stand-in unit in the same process, over TCP, a serial
// pseudo-terminal or an AT modem on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/ops/event_pump.h"
#include "link/ops/link_session.h"
#include "link/ops/serial_ports.h"
#include "link/ops/session.h"
#include "sim_host.h"
#include "support/app_fixture.h"

namespace ondrel {

// The serial port number the tests point at the unit's pseudo-terminal.
inline constexpr int kTestPort = 5;

class LinkTest : public ::testing::Test {
protected:
    testing::AppFixture app;
    std::unique_ptr<sim::UnitSimulator> unit;
    quint16 tcp_port = 0;

    AppContext& ctx() { return *app.ctx; }
    AppState& st() { return app.ctx->state; }
    Component& c(const char* name) { return app.ctx->c(name); }
    sim::UnitEngine& engine() { return unit->engine(); }

    void tcp_unit(sim::UnitOptions options = {}) {
        unit = std::make_unique<sim::UnitSimulator>(std::move(options));
        tcp_port = unit->listen_tcp(0);
        ASSERT_NE(tcp_port, 0);
        select_transport(ctx(), "Ethernet TCP Port");
        c("edit_comm_ip").setText("127.0.0.1");
        c("spin_comm_tcp_port").setPosition(tcp_port);
    }

    void serial_unit(sim::UnitOptions options = {}, sim::SerialOptions serial = {}) {
        unit = std::make_unique<sim::UnitSimulator>(std::move(options));
        QString path = unit->open_serial(serial);
        ASSERT_FALSE(path.isEmpty());
        set_serial_port_path(kTestPort, path);
        select_transport(ctx(), serial.modem ? "Hayes Modem on COM" + QString::number(kTestPort)
                                             : "Direct to COM" + QString::number(kTestPort));
    }

    void modem_unit(sim::ModemOptions modem = {}, sim::UnitOptions options = {}) {
        modem.guard_ms = 50;
        sim::SerialOptions serial;
        serial.modem = true;
        serial.modem_options = modem;
        serial_unit(std::move(options), serial);
        links(ctx()).modem.set_guard_ms(50);
        c("edit_comm_tel_num").setText("5551234");
    }

    // (text frame?, code) of every request the unit received.
    std::vector<std::pair<bool, CommandCode>> received() const {
        std::vector<std::pair<bool, CommandCode>> r;
        for (const auto& q : unit->engine().requests()) r.emplace_back(q.text, q.code);
        return r;
    }

    // Titles of the messages shown so far.
    std::vector<QString> titles() const { return app.op.titles(); }

    // The message dialog as the main window creates it: hidden, its button reading "CANCEL".
    void SetUp() override {
        c("Tondrel_dialog_wnd").setVisible(false);
        c("btnEXT").setCaption("CANCEL");
        c("btnEXT").setVisible(false);
        c("pnlULoad").setVisible(false);
        c("panel_config_changed").setVisible(false);
    }

    void TearDown() override {
        close_links(ctx());
        set_serial_port_path(kTestPort, {});
    }
};

inline std::pair<bool, CommandCode> bin(CommandCode c) { return {false, c}; }
inline std::pair<bool, CommandCode> txt(CommandCode c) { return {true, c}; }

}  // namespace ondrel
