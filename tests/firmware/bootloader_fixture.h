// An application talking to the stand-in unit's boot loader, in the same process, with the
// programming pauses at zero, lost replies' time-outs passing as soon as nothing more comes, and image
// files written into the application folder.
#pragma once

#include <gtest/gtest.h>

#include <QFile>

#include "bootloader_handlers.h"
#include "firmware/firmware_image.h"
#include "firmware/ops/bootloader_ops.h"
#include "firmware/ops/flash_page_ops.h"
#include "link/link_fixture.h"
#include "support/test_clock.h"

namespace ondrel {

class BootLoaderTest : public LinkTest {
protected:
    testing::TestClock clock;

    void SetUp() override {
        clock.skip_idle_waits();
        // Lost replies are waited for 2 s instead of 20 or 30.
        firmware_pauses() = FirmwarePauses{0, 0, 2000, 2000};
        app.start();
        LinkTest::SetUp();
        init_flash_page(ctx());
    }

    sim::BootLoaderState& loader() { return sim::boot_loader(engine()); }
    Bytes flash(std::uint32_t address, std::size_t n) {
        const Bytes& f = loader().flash;
        return Bytes(f.begin() + address, f.begin() + address + static_cast<std::ptrdiff_t>(n));
    }
    BootLoaderLink tcp_link() { return tcp_link_of(unit_link_settings(ctx())); }

    QString write_image(const std::string& name, const Bytes& image) {
        QString path = QString::fromStdString(ctx().folders.app_folder + name);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()));
        return path;
    }

    // The codes of the Ethernet requests the unit received, from the first of code on.
    std::vector<sim::Request> requests_of(CommandCode code) const {
        std::vector<sim::Request> out;
        for (const auto& r : unit->engine().requests())
            if (r.code == code) out.push_back(r);
        return out;
    }
    // The program requests' addresses and data lengths, in order.
    std::vector<std::pair<std::uint32_t, std::size_t>> program_blocks() const {
        std::vector<std::pair<std::uint32_t, std::size_t>> out;
        for (const auto& r : requests_of(0xC0004))
            out.emplace_back((r.payload[1] << 16) | (r.payload[2] << 8) | r.payload[3], get_be16(r.payload, 4));
        return out;
    }
};

}  // namespace ondrel
