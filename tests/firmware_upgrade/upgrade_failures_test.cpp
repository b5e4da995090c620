// Every way a run fails, each from a fault of the card's FTP server, the unit or the package: the
// failure line of its kind stands right under the error summary, nothing is counted as upgraded, and
// neither the temporary file nor the one-time package is left behind.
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
    QString detail;                       // the line under it (after a blank line for the card)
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
    EXPECT_EQ(r.errors, 1) << box_text();
    EXPECT_EQ(r.files_upgraded, 0);
    EXPECT_FALSE(r.reset_sent);
    EXPECT_TRUE(c("pnlUpgradeComplete").visible());
    EXPECT_EQ(box().mid(0, 8), (QStringList{"", firmware::kErrorsOccurred, "", firmware::kNothingUpgraded, "",
                                            QString(80, '-'), "", f.failure_line}))
        << box_text();
    EXPECT_GE(box().indexOf(f.detail), 8) << box_text();
    EXPECT_TRUE(temporary_files().isEmpty());
    EXPECT_FALSE(once_file_exists());
    EXPECT_TRUE(c("pgcMain").enabled());
}

const QString kCardFailed = "!!! Torvel Firmware Upgrade Failed !!!";

INSTANTIATE_TEST_SUITE_P(
    Faults, UpgradeFailure,
    ::testing::Values(
        FailureCase{"FtpLogOnRefused", {FirmwareKind::NetworkCard}, "not-kelp", true, nullptr, 0, kCardFailed,
                    "!!! Error upgrading the Torvel firmware, could not connect to the IP address"},
        FailureCase{"FtpUploadRefused", {FirmwareKind::NetworkCard}, "kelp", false, nullptr, 0, kCardFailed,
                    "!!! Error upgrading the Torvel firmware, could not program the firmware file"},
        FailureCase{"BootLoaderNeverAnswers", {FirmwareKind::Application}, "kelp", true, "no-reply@0xC0001", 0,
                    "... Cannot Connect to the Varnix COM Port, Cannot Upgrade Firmware ...",
                    "... Programming the Varnix Firmware Files ..."},
        FailureCase{"BootLoaderBlockRefused", {FirmwareKind::BootLoader}, "kelp", true, "error=-3@0xC0004", 0,
                    "!!! Boot Loader Firmware Upgrade Failed !!!",
                    "    The boot loader did not acknowledge the data at 0x002020"},
        FailureCase{"DspBlockRefused", {FirmwareKind::Dsp}, "kelp", true, "error=-3@0xC0004", 0,
                    "!!! Varnix DSP Firmware Upgrade Failed !!!",
                    "    The boot loader did not acknowledge the data at 0x010020"},
        FailureCase{"ApplicationBlockRefused", {FirmwareKind::Application}, "kelp", true, "error=-3@0xC0004", 0,
                    "!!! Ondrel Application Firmware Upgrade Failed !!!",
                    "    The boot loader did not acknowledge the data at 0x030020"},
        FailureCase{"FipsBlockRefused", {FirmwareKind::Fips}, "kelp", true, "error=-3@0xC0004", 0,
                    "!!! Varnix FIPS Table Upgrade Failed !!!",
                    "    The boot loader did not acknowledge the data at 0x1C0030"},
        FailureCase{"EntryExtractsTooLarge", {FirmwareKind::Application}, "kelp", true, nullptr, 524289,
                    "... Ondrel Application Firmware File is Corrupt, Cannot Upgrade Ondrel Application Firmware ...",
                    "... Programming the Varnix Firmware Files ..."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ondrel
