// The guided upgrade against the stand-in unit in this process: its boot loader over TCP or a serial
// pseudo-terminal, its network card's FTP server a real one (pyftpdlib) whose folder the simulated
// card watches, a small package of synthetic images as the one-time upgrade file, and every
// documented wait shortened. Time the unit's reboots and lost replies take passes at once once
// nothing more comes (the unit keeps the test's clock), unless a test runs the command-line program.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "bootloader_handlers.h"
#include "firmware/firmware_image.h"
#include "firmware/ops/bootloader_ops.h"
#include "firmware/ops/upgrade_ops.h"
#include "firmware/package_builder.h"
#include "firmware/upgrade_plan.h"
#include "link/link_fixture.h"
#include "reboot_handlers.h"
#include "support/ftp_server.h"
#include "support/test_clock.h"

namespace ondrel {

using firmware::FirmwareKind;

// The package's entries: each newer than what the simulated unit runs at the start.
struct PackageFile {
    FirmwareKind kind;
    const char* name;
    std::uint16_t version;
    std::size_t size;
};
inline const std::vector<PackageFile> kSmallPackage = {
    {FirmwareKind::BootLoader, "Quorra_BOOT_V0310.bin", 0x030A, 4096},
    {FirmwareKind::Application, "Quorra_APP_V0810.bin", 0x080A, 6000},
    {FirmwareKind::Dsp, "Quorra_DSP_V0107.bin", 0x0107, 3000},
    {FirmwareKind::Fips, "Quorra_FIPS_V0810.bin", 0x080A, 2048},
    {FirmwareKind::NetworkCard, "app_v0309.bin", 0x0309, 9000},
};

class UpgradeTest : public LinkTest {
protected:
    testing::TestClock clock;
    testing::FtpServer ftp;
    int ftp_port = 0;
    QString ftp_root;
    std::vector<PackageFile> files = kSmallPackage;

    void SetUp() override {
        firmware_pauses() = FirmwarePauses{0, 0, 2000, 2000};
        upgrade_waits() = UpgradeWaits{10, 0, 5000, 300};
        app.start();
        LinkTest::SetUp();
        bind_upgrade_panel(ctx());
        c("edit_comm_password").setText("1234");
        ftp_root = QString::fromStdString(app.folder.file("card_ftp"));
        QDir().mkpath(ftp_root);
    }
    void TearDown() override {
        ftp_close(ctx(), 10);
        stop_ftp();
        LinkTest::TearDown();
    }

    // The unit on TCP (and, with serial, also on a pseudo-terminal), rebooting for 150 ms after a reset.
    void unit_with(std::uint32_t boot_version, std::uint32_t card_version, bool serial = false) {
        sim::UnitOptions o;
        o.card_version = card_version;
        tcp_unit(o);
        engine().board().boot_version = boot_version;
        clock.drive(engine());
        sim::reboot_state(engine()).reboot_ms = 150;
        sim::watch_card_uploads(engine(), ftp_root.toStdString());
        if (serial) {
            const QString path = unit->open_serial();
            ASSERT_FALSE(path.isEmpty());
            set_serial_port_path(kTestPort, path);
            select_transport(ctx(), "Direct to COM" + QString::number(kTestPort));
        }
    }

    // The card's FTP server with its account (a wrong password or no write right for the faults).
    void start_ftp(const QString& password = "kelp", bool writable = true) {
        ftp_port = ftp.start(ftp_root, card_ftp().user, password, writable);
        if (ftp_port == 0) GTEST_SKIP() << "no FTP server: " << ftp.log();
        card_ftp().port = ftp_port;
        // The FTP server is a peer in another process: while the FTP client is connected, no wait is
        // taken for idle (the client holds the seam); otherwise only this process's unit answers.
        clock.skip_idle_waits();
    }
    void stop_ftp() { ftp.stop(); }

    static std::uint32_t packed(const PackageFile& f) { return firmware::packed_version(f.version); }
    const PackageFile& file(FirmwareKind k) const {
        for (const auto& f : files)
            if (f.kind == k) return f;
        throw std::logic_error("no such file");
    }

    // The package as the one-time upgrade file in the application folder.
    QString write_package(std::uint16_t target = 4) {
        std::vector<firmware::PackageEntrySpec> entries;
        for (const auto& f : files) {
            firmware::PackageEntrySpec e;
            e.tag = firmware::kKindTags[static_cast<std::size_t>(f.kind)];
            e.name = f.name;
            e.version = f.version;
            e.target = target;
            e.flags = f.kind == FirmwareKind::NetworkCard ? firmware::kFlagTagInFront : 0;
            e.data = firmware::make_synthetic_image(e.tag, packed(f), f.size);
            entries.push_back(std::move(e));
        }
        const Bytes bytes = firmware::build_package(entries, {});
        const QString path = QString::fromStdString(ctx().folders.app_folder) + "ondrel_upgrade_once.dat";
        QFile out(path);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }

    // "Upgrade Firmware" and both CONTINUEs, up to the list of files.
    void walk_to_file_list() {
        app.op.answers.push_back(true);  // the communications device is configured
        start_upgrade(ctx());
        ASSERT_TRUE(c("pnlUpgradeFirmware").visible()) << said();
        ClickContinueUpgrade(ctx());
        ASSERT_TRUE(c("pnlUpgradeComs").visible());
        ClickContinueUpgrade(ctx());
        ASSERT_TRUE(c("pnlStartUpgrade").visible()) << said();
    }
    // The advanced selection with exactly these kinds checked.
    void select_only(const std::vector<FirmwareKind>& kinds) {
        static const char* boxes[] = {"cb_upgrade_boot", "cb_upgrade_dsp", "cb_upgrade_endec", "cb_upgrade_fips",
                                      "cb_upgrade_trvl"};
        open_upgrade_selection(ctx());
        for (const char* b : boxes) c(b).setChecked(false);
        for (FirmwareKind k : kinds) c(boxes[static_cast<std::size_t>(k)]).setChecked(true);
        accept_upgrade_selection(ctx());
    }
    // CONTINUE on the list, declining (or accepting) to keep the configuration and log first.
    UpgradeRunResult run(bool backup = false) {
        app.op.answers.push_back(backup);
        return ClickStartFlashUpgrade(ctx());
    }

    // The file label's captions as they came, each with the file bar's maximum and furthest position
    // while it stood.
    struct FileLabel {
        QString caption;
        int max = 0;
        int furthest = 0;
    };
    std::vector<FileLabel> file_labels;
    void record_file_labels() {
        Component& label = c("lblFileProgress");
        Component& bar = c("pbarFileUpload");
        auto note = [this, &label, &bar] {
            if (file_labels.empty() || file_labels.back().caption != label.caption())
                file_labels.push_back({label.caption(), bar.max(), bar.position()});
            file_labels.back().max = bar.max();
            file_labels.back().furthest = std::max(file_labels.back().furthest, bar.position());
        };
        QObject::connect(&label, &Component::changed, &label, note);
        QObject::connect(&bar, &Component::changed, &bar, note);
    }
    const FileLabel* file_label(const QString& caption) const {
        for (const auto& l : file_labels)
            if (l.caption == caption) return &l;
        return nullptr;
    }

    QStringList box() { return c("mmoUpgradeInfo").lines(); }
    int line_of(const QString& text) { return static_cast<int>(box().indexOf(text)); }
    std::string said() const {
        std::string s;
        for (const auto& m : app.op.messages) s += m.text.toStdString() + " | ";
        return s;
    }
    std::string box_text() { return box().join("\n").toStdString(); }

    // The flash addresses erased over Ethernet, in order.
    std::vector<std::uint32_t> erased_addresses() const {
        std::vector<std::uint32_t> out;
        for (const auto& r : unit->engine().requests())
            if (r.code == 0xC0003 && r.payload.size() >= 4)
                out.push_back((r.payload[1] << 16) | (r.payload[2] << 8) | r.payload[3]);
        return out;
    }
    int count_of(CommandCode code) const {
        int n = 0;
        for (const auto& r : unit->engine().requests()) n += r.code == code;
        return n;
    }
    bool once_file_exists() {
        return QFile::exists(QString::fromStdString(ctx().folders.app_folder) + "ondrel_upgrade_once.dat");
    }
    QStringList temporary_files() {
        return QDir(QString::fromStdString(ctx().folders.app_folder) + "tmpdat").entryList(QDir::Files);
    }
};

}  // namespace ondrel
