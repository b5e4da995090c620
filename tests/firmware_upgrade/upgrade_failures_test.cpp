// Every way a run fails, each from a fault of the card's FTP server, the unit or the package: the
// failure line of its kind stands right under the summary with a blank line before it, nothing is
// counted as upgraded, a programming that had begun is named, a unit left in its boot loader is
// pointed out, no temporary file is left behind, and the one-time package is kept for the next try.
#include "upgrade_fixture.h"

namespace ondrel {
namespace {

using firmware::FirmwareKind;

struct FailureCase {
    const char* name;
    std::vector<FirmwareKind> selected;
    QString ftp_password = "kelp";
    bool ftp_writable = true;
    const char* unit_fault = nullptr;     // applied once the list of files shows
    std::size_t application_size = 0;     // 0: the usual size
    QString failure_line;                 // right under the summary
    QString detail;                       // a line further down
    bool counted = true;                  // an error is counted (a failed boot loader entry is only a status line)
    bool interrupted = false;             // the file's programming had begun
    bool left_in_boot_loader = true;
};

void PrintTo(const FailureCase& f, std::ostream* os) { *os << f.name; }

class UpgradeFailure : public UpgradeTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UpgradeFailure, EndsTheRunWithItsLineAndTheErrorSummary) {
    const FailureCase& f = GetParam();
    unit_with(0x30000, 0x30008);
    start_ftp(f.ftp_password, f.ftp_writable);
    if (f.application_size) {
        for (auto& p : files)
            if (p.kind == FirmwareKind::Application) p.size = f.application_size;
    }
    write_package();
    walk_to_file_list();
    select_only(f.selected);
    if (f.unit_fault) engine().set_faults({*sim::parse_fault(f.unit_fault)});

    const UpgradeRunResult r = run();
    EXPECT_EQ(r.errors, f.counted ? 1 : 0) << box_text();
    EXPECT_EQ(r.files_upgraded, 0);
    EXPECT_FALSE(r.reset_sent);
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(r.left_in_boot_loader, f.left_in_boot_loader);
    EXPECT_TRUE(c("pnlUpgradeComplete").visible());
    QStringList top;
    if (f.counted) top << "" << firmware::kErrorsOccurred << "";
    top << QString::fromStdString(f.interrupted ? firmware::interrupted_line(f.selected[0]) : firmware::kNothingUpgraded);
    if (f.left_in_boot_loader) top << "" << firmware::kLeftInBootLoader;
    top << "" << QString(80, '-') << "" << f.failure_line << "";
    EXPECT_EQ(box().mid(0, top.size()), top) << box_text();
    EXPECT_GE(box().indexOf(f.detail), top.size()) << box_text();
    EXPECT_TRUE(temporary_files().isEmpty());
    EXPECT_TRUE(once_file_exists());
    EXPECT_TRUE(c("pgcMain").enabled());
}

const QString kCardFailed = "!!! Torvel Firmware Upgrade Failed !!!";

INSTANTIATE_TEST_SUITE_P(
    Faults, UpgradeFailure,
    ::testing::Values(
        FailureCase{"FtpLogOnRefused", {FirmwareKind::NetworkCard}, "not-kelp", true, nullptr, 0, kCardFailed,
                    "!!! Error upgrading the Torvel firmware, could not connect to the IP address", true, false, false},
        FailureCase{"FtpUploadRefused", {FirmwareKind::NetworkCard}, "kelp", false, nullptr, 0, kCardFailed,
                    "!!! Error upgrading the Torvel firmware, could not program the firmware file", true, false, false},
        FailureCase{"BootLoaderNeverAnswers", {FirmwareKind::Application}, "kelp", true, "no-reply@0xC0001", 0,
                    "... Cannot Connect to the Varnix COM Port, Cannot Upgrade Firmware ...",
                    "... Programming the Varnix Firmware Files ...", false},
        FailureCase{"BootLoaderBlockRefused", {FirmwareKind::BootLoader}, "kelp", true, "error=-3@0xC0004", 0,
                    "!!! Boot Loader Firmware Upgrade Failed !!!",
                    "    The boot loader did not acknowledge the data at 0x002020", true, true},
        FailureCase{"DspBlockRefused", {FirmwareKind::Dsp}, "kelp", true, "error=-3@0xC0004", 0,
                    "!!! Varnix DSP Firmware Upgrade Failed !!!",
                    "    The boot loader did not acknowledge the data at 0x010020", true, true},
        FailureCase{"ApplicationBlockRefused", {FirmwareKind::Application}, "kelp", true, "error=-3@0xC0004", 0,
                    "!!! Ondrel Application Firmware Upgrade Failed !!!",
                    "    The boot loader did not acknowledge the data at 0x030020", true, true},
        FailureCase{"FipsBlockRefused", {FirmwareKind::Fips}, "kelp", true, "error=-3@0xC0004", 0,
                    "!!! Varnix FIPS Table Upgrade Failed !!!",
                    "    The boot loader did not acknowledge the data at 0x1C0030", true, true},
        FailureCase{"EntryExtractsTooLarge", {FirmwareKind::Application}, "kelp", true, nullptr, 524289,
                    "... Ondrel Application Firmware File is Corrupt, Cannot Upgrade Ondrel Application Firmware ...",
                    "... Programming the Varnix Firmware Files ..."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ondrel
