// The advanced firmware utility against the stand-in unit in the same process: a firmware package of
// small synthetic images written into the application folder as its upgrade file, the boot loader's
// flash to compare with, and a real FTP server standing in for the network card's.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "firmware/bootloader_fixture.h"
#include "firmware/firmware_image.h"
#include "firmware/firmware_package.h"
#include "firmware/ops/burn_firmware.h"
#include "firmware/package_builder.h"
#include "support/ftp_server.h"

namespace ondrel {

// The kinds by their place in combo_firmware_type.
inline constexpr int kApp = 0, kCard = 1, kFips = 2, kDsp = 3, kBoot = 4;

class BurnTest : public BootLoaderTest {
protected:
    std::vector<firmware::PackageEntrySpec> entries;

    void SetUp() override {
        BootLoaderTest::SetUp();
        card_ftp() = CardFtp{};
        card_ftp().pause_ms = 0;
        card_ftp().install_step_ms = 0;
        init_burn_firmware_panel(ctx());
        entries = {
            entry("FLdr", "Quorra_BOOT_V0300.bin", 0x0300, 5000),
            entry("Eas+", "Quorra_APP_V0809.bin", 0x0809, 9000),
            entry("DSPe", "Quorra_DSP_V0107.bin", 0x0107, 7000),
            entry("fIpS", "Quorra_FIPS_V0809.bin", 0x0809, 6000),
            entry("Salv", "app_v0309.bin", 0x0309, 20000, firmware::kFlagTagInFront),
        };
        write_package();
    }

    void TearDown() override {
        ftp_close(ctx(), 10);
        ftp_server.stop();
        BootLoaderTest::TearDown();
    }

    // A synthetic image of the kind, its version in the entry's form (0x0809 is 8.09).
    static firmware::PackageEntrySpec entry(const char* tag, const char* name, std::uint16_t version, std::size_t size,
                                            std::uint8_t flags = 0) {
        firmware::PackageEntrySpec e;
        e.tag = tag;
        e.name = name;
        e.version = version;
        e.data = firmware::make_synthetic_image(tag, firmware::packed_version(version), size);
        e.flags = flags;
        return e;
    }

    void write_package() {
        write_image("ondrel_upgrade.dat", firmware::build_package(entries, {}));
    }

    const Bytes& data_of(const char* tag) const {
        for (const auto& e : entries)
            if (e.tag == tag) return e.data;
        throw std::logic_error("no entry");
    }

    bool program(int kind, const QString& file = {}, bool verify = true) {
        return program_firmware(ctx(), BurnRequest{kind, file.isEmpty(), file, verify});
    }

    std::string said() const {
        std::string s;
        for (const auto& m : app.op.messages) s += m.title.toStdString() + ": " + m.text.toStdString() + "\n";
        return s;
    }

    // ---- The network card's FTP server ----
    testing::FtpServer ftp_server;
    QString ftp_root;

    // Starts the server with the card's user and password; false (the test is skipped) without one.
    bool start_ftp() {
        ftp_root = QString::fromStdString(app.folder.file("card"));
        QDir().mkpath(ftp_root);
        const int port = ftp_server.start(ftp_root, card_ftp().user, card_ftp().password);
        card_ftp().port = port;
        clock.skip_idle_waits(testing::TestClock::kProcessPeerIdleMs);
        return port != 0;
    }

    Bytes uploaded(const QString& name) const {
        QFile f(ftp_root + "/" + name);
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray all = f.readAll();
        return Bytes(all.begin(), all.end());
    }
};

}  // namespace ondrel
