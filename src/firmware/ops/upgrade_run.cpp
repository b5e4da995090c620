// Running the upgrade (the list page's CONTINUE): the network card application, then the mainboard files
// through the boot loader in their fixed order, the reset, and the completion page.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "firmware/bootloader_commands.h"
#include "firmware/ops/upgrade_internal.h"
#include "firmware/upgrade_plan.h"
#include "link/comm_device.h"
#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"

namespace ondrel {
namespace {

using namespace firmware;

// Runs the upgrade once the list of files is accepted. Run::go programs the network card first,
// then enters the boot loader, programs each selected mainboard kind in kMainboardOrder, resets
// the unit and fills the completion page. remaining_ counts the selected files still to do. The
// overall bar's maximum is the selection count plus 2: one step for each file, one for entering
// the boot loader and one for the reset. A failing step ends the run without the reset. The
// outcome is gathered in UpgradeState::last, which ClickStartFlashUpgrade returns. The main page
// is disabled and the GUI timer is stopped for the run; finish restores both.
constexpr std::size_t at(FirmwareKind k) { return static_cast<std::size_t>(k); }

// The reset uses this to reuse an open socket instead of connecting again.
bool tcp_connected(AppContext& ctx) { return links(ctx).com_tcp.state() == QAbstractSocket::ConnectedState; }

class Run {
public:
    // result() writes into up_.last, so the outcome stays in UpgradeState after the Run object is
    // gone.
    Run(AppContext& ctx) : ctx_(ctx), up_(upgrade_state(ctx)), total_(ctx.c("pbarUpgradeProgress")) {}

    UpgradeRunResult go() {
        up_.last = UpgradeRunResult{};
        up_.last.ran = true;
        remaining_ = up_.selection.count;
        begin();
        // An empty selection counts as done: the card step and the boot loader are skipped,
        // completed ends true, and no confirmation runs.
        bool done = remaining_ == 0;
        if (remaining_ > 0 && card_step()) {
            // When the card was the only file, done becomes true here and the boot loader is never
            // entered.
            done = remaining_ == 0;
            if (!done && mainboard_steps()) {
                // Reached only when every selected mainboard kind succeeded; any failure leaves
                // done false and sends no reset.
                reset_unit();
                done = true;
            }
        }
        // Sent into the boot loader and not reset: the unit stays there.
        result().left_in_boot_loader = boot_loader_sent_ && !result().reset_sent;
        if (result().files_upgraded > 0 && result().errors == 0 && done)
            confirm_programmed_versions(ctx_, up_.serial ? BootLoaderLink{} : link_, programmed_);
        result().completed = done && result().errors == 0;
        finish();
        return up_.last;
    }

private:
    UpgradeRunResult& result() { return up_.last; }
    void error(const std::string& line) {
        ++result().errors;
        insert_blank_and(ctx_, line);
    }

    void begin() {
        ctx_.c("pgcMain").setEnabled(false);
        ctx_.c("lblFileProgress").setCaption("File Progress");
        ctx_.c("pbarFileUpload").setPosition(0);
        // For example, two selected files give a maximum of 4.
        total_.setMax(up_.selection.count + 2);
        total_.setPosition(0);
        show_upgrade_page(ctx_, "pnlUpgradingFirmwareFiles");
        insert_status(ctx_, dash_line());
        insert_status(ctx_, "");
        insert_status(ctx_, "... Programming the Varnix Firmware Files ...");
        link_ = upgrade_tcp_link(ctx_);
        QTimer& timer = links(ctx_).gui_timer;
        // The timer is restarted in finish only if it was running now.
        timer_was_running_ = timer.isActive();
        timer.stop();
    }

    // The network card first; false ends the run.
    bool card_step() {
        const auto card = at(FirmwareKind::NetworkCard);
        // A version of 0 means the card is not selected.
        if (up_.selection.version[card] != 0) {
            if (!upgrade_network_card(ctx_, link_)) {
                error(upgrade_text(FirmwareKind::NetworkCard).failure_line);
                return false;
            }
            programmed_[card] = up_.selection.version[card];
            done_one();
            // The unit is reset and awaited here only over the network, and only when the card's
            // current version is below kFirstSelfInstallingCard.
            if (!up_.serial && up_.unit.current[card] < kFirstSelfInstallingCard) wait_for_unit_reboot(ctx_, link_);
            // The mainboard files go through the card, which restarts with its new application: the
            // progress steps are no proof that it is back.
            if (!up_.serial && remaining_ > 0) wait_for_card_back(ctx_, link_);
        }
        // Reached whether or not the card was selected.
        ftp_close(ctx_, 10);
        return true;
    }

    bool enter() {
        // Over serial, an empty BootLoaderLink is used and the transport is first switched to the
        // chosen port's device.
        BootLoaderLink link = up_.serial ? BootLoaderLink{} : link_;
        if (up_.serial) select_transport(ctx_, QString::fromStdString(direct_device_text(up_.com_port)));
        // From here on the unit may be in its boot loader, whether or not it then answers there.
        boot_loader_sent_ = true;
        const bool ok = enter_boot_loader(ctx_, link);
        ctx_.state.card_probe = false;
        return ok;
    }

    bool mainboard_steps() {
        // Adds no counted error: errors stay as the card step left them, and completed stays false
        // because done does.
        if (!enter()) {
            // A status line, not a counted error; the run ends without having programmed anything more.
            insert_blank_and(ctx_, "... Cannot Connect to the Varnix COM Port, Cannot Upgrade Firmware ...");
            return false;
        }
        result().boot_loader_entered = true;
        step_bar(total_);
        for (FirmwareKind k : kMainboardOrder)
            if (up_.selection.version[at(k)] != 0 && !program_kind(k)) return false;
        return true;
    }

    bool program_kind(FirmwareKind kind) {
        const std::uint32_t version = up_.selection.version[at(kind)];
        const std::string name = upgrade_text(kind).status_name;
        if (kind == FirmwareKind::BootLoader) {
            const std::uint32_t unit = ctx_.cfg().board_info.boot_version;
            // With a unit at version 5 and a package at version 5, the boot loader gets a
            // "current" line and one fewer remaining, but no upgrade is counted and the bar does
            // not step.
            if (unit >= version) {
                insert_blank_and(ctx_, boot_loader_current_line(unit));
                --remaining_;
                return true;
            }
        }
        const int index = up_.selection.index[at(kind)];
        // A negative index, like the wrong target below, counts an error without adding a status
        // line.
        if (index < 0) {
            ++result().errors;
            return false;
        }
        const SeFileDescription& entry = up_.package.files[static_cast<std::size_t>(index)];
        if (entry.target != kUpgradeTarget) {
            ++result().errors;
            return false;
        }
        const QString folder = QString::fromStdString(ctx_.folders.app_folder) + "tmpdat/";
        const QString path = folder + QString::fromStdString(entry.name);
        const std::uint32_t size = extract_entry(up_.package.path, entry, folder.toStdString());
        const qint64 on_disk = QFileInfo(path).size();
        // The extract size and the size found on disk are both checked. A failure removes the
        // extracted file before reporting it as corrupt.
        if (size == 0 || !mainboard_file_size_ok(static_cast<std::uint64_t>(on_disk))) {
            QFile::remove(path);
            error(corrupt_file_line(kind));
            return false;
        }
        const std::string doing = "Programming " + name + " Version " + version_digits(version);
        ctx_.c("lblFileProgress").setCaption(qtext(doing));
        insert_blank_and(ctx_, "... " + doing);
        const BootLoaderLink link = up_.serial ? BootLoaderLink{} : link_;
        // Each kind has its own flash address, and the file bar shows this image's upload.
        const ProgramResult r = program_image(ctx_, kKindFlashAddress[at(kind)], link, &ctx_.c("pbarFileUpload"), path);
        // The extracted file is removed whether programming succeeded or not.
        QFile::remove(path);
        if (!r.ok) {
            // The erase and part of the data may have reached the flash.
            interrupted_ = kind;
            insert_blank_and(ctx_, "    " + r.failure.toStdString());
            error(upgrade_text(kind).failure_line);
            return false;
        }
        programmed_[at(kind)] = version;
        done_one();
        return true;
    }

    void reset_unit() {
        AppState& st = ctx_.state;
        Bytes reply;
        // Over the network, the socket is reopened if needed, and a control frame carrying
        // reset_payload is sent before the unit reset frame. Over serial, the reset goes out once
        // as a text frame and again as a binary frame.
        if (!up_.serial) {
            st.link.transport = Transport::Tcp;
            if (!tcp_connected(ctx_))
                tcp_connect_to(ctx_, link_.ip, static_cast<std::uint16_t>(link_.port), 10000);
            st.binary_frames = true;
            send_command(ctx_, build_binary_frame(btl::kControl, reset_payload(), 0, 0), 1, reply, 1000, 1);
            send_command(ctx_, build_binary_frame(btl::kUnitReset, {}, 0, 0), 0, reply, 500, 1);
        } else {
            st.link.transport = Transport::Serial;
            if (!serial_is_open(ctx_)) connect_serial(ctx_, false);
            st.binary_frames = false;
            send_command(ctx_, build_text_frame(btl::kUnitReset, {}), 1, reply, 100, 1);
            st.binary_frames = true;
            send_command(ctx_, build_binary_frame(btl::kUnitReset, {}, 0, 0), 0, reply, 500, 1);
        }
        // Set after the frames are sent; their replies are not checked.
        result().reset_sent = true;
        step_bar(total_);
        click_disconnect(ctx_);
    }

    void finish() {
        click_disconnect(ctx_);
        ftp_close(ctx_, 10);
        // The one-time package goes only once it did its work: after a failed run it is still the
        // package to retry with. A package the command line named is the operator's file and stays.
        if (result().completed && up_.selection.count > 0 && up_.package_file.isEmpty() &&
            QFileInfo(QString::fromStdString(up_.package.path)).fileName() == kUpgradeFiles[0])
            QFile::remove(QString::fromStdString(up_.package.path));
        // QDir::rmdir removes the folder only if it is empty.
        QDir(QString::fromStdString(ctx_.folders.app_folder)).rmdir("tmpdat");
        if (timer_was_running_) links(ctx_).gui_timer.start();
        ctx_.c("pgcMain").setEnabled(true);
        show_upgrade_page(ctx_, "pnlUpgradeComplete");
        const SeMessageDescription* after = up_.package.message(kMessageAfterUpgrade);
        const RunEnd end{result().files_upgraded, result().errors, interrupted_, result().left_in_boot_loader};
        // Each text goes to the top, so the last text given appears first in the box.
        for (const std::string& text : completion_texts(end, after ? after->text : std::string()))
            insert_status(ctx_, text);
        // A snapshot of the box, newest first, for callers that have no window.
        result().status = ctx_.c("mmoUpgradeInfo").lines();
    }

    void done_one() {
        ++result().files_upgraded;
        --remaining_;
        step_bar(total_);
    }

    AppContext& ctx_;
    UpgradeState& up_;
    Component& total_;
    BootLoaderLink link_;
    int remaining_ = 0;
    bool timer_was_running_ = false;
    bool boot_loader_sent_ = false;
    // Set only when program_image fails; completion_texts uses it to name the interrupted kind.
    std::optional<FirmwareKind> interrupted_;
    // Stays 0 for every kind that was not programmed in this run.
    std::array<std::uint32_t, kFirmwareKinds> programmed_{};
};

}  // namespace

UpgradeRunResult ClickStartFlashUpgrade(AppContext& ctx) {
    // The backup is offered only when something is selected. If the operator stops, a default
    // result is returned, no run happens, and last keeps the previous run's result.
    if (upgrade_state(ctx).selection.count > 0 && !offer_backup(ctx)) return {};
    return Run(ctx).go();
}

}  // namespace ondrel
