// The Debug tab's "Flash" page without its widgets: the single boot loader commands, the memory
// dump, choosing and checking an S-record file (or a DSP code and data pair), sending it to the boot
// loader, and building a ROM file.
//
// Components: Button1 "Ping BtLdr", Button3 "BtLdr Ver", Button4 "Reset BtLdr", Button6 "BtLdr Dump",
// Button7 "BtLdr Erase", Button8 "BtLdr Program", Button5 (FTP file transfer); the "Memory Dump" group
// btnMemDump, editMemDumpAddress, editMemDumpSize, combo_mem_dump_interface; the "Program FLASH" group
// pnlFlash with cbFDSP, cbFSram, radBLver, btnSRec, btnBuildSRec, cb_flash_verify; the confirmation
// panel pnlFlashNFO with btnFlash, btnFlashX; pnlFutils with btnMakeFIPS, btnMakeStates; the loaded
// list srec_list (Lines: the records; its file and sectors are LoadedSRecordList); the compile selection
// page pnlSCompile with cblSCompile, lblSRecDlg, btnSCompile, btnSRECcancel. Shared: mmoRXtx,
// edTerm, pgcMain, the busy panel (pnlULoad, lblULoad, barUload, btnFAbort, cbTerm).
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "core/ops/app_context.h"
#include "firmware/srecord.h"

namespace ondrel {

// Declares the page's components and gives them their captions, items and defaults.
void init_flash_page(AppContext& ctx);
// Connects the page's buttons to their handlers.
void bind_flash_page(AppContext& ctx);

// The single boot loader commands, each over a TCP link of its own to the Main page's unit; what the
// boot loader answers goes to the terminal.
void ping_boot_loader_over_tcp(AppContext& ctx);
void show_boot_loader_version(AppContext& ctx);
void reset_boot_loader_over_tcp(AppContext& ctx);
// Reads the memory at the dump address and size (hexadecimal) into the terminal.
void show_boot_loader_memory(AppContext& ctx);
// Erases the flash at the dump address and size.
void erase_flash_range(AppContext& ctx);
// Programs the terminal's transmit text into the flash at the dump address.
void program_terminal_text_to_flash(AppContext& ctx);
// Sends a file the operator chooses to the network card over FTP.
void send_file_to_network_card(AppContext& ctx);

// The page's buttons, each calling the command above it names.
void Button1Click(AppContext& ctx);  // "Ping BtLdr": ping_boot_loader_over_tcp
void Button3Click(AppContext& ctx);  // "BtLdr Ver": show_boot_loader_version
void Button4Click(AppContext& ctx);  // "Reset BtLdr": reset_boot_loader_over_tcp
void Button5Click(AppContext& ctx);  // send_file_to_network_card
void Button6Click(AppContext& ctx);  // "BtLdr Dump": show_boot_loader_memory
void Button7Click(AppContext& ctx);  // "BtLdr Erase": erase_flash_range
void Button8Click(AppContext& ctx);  // "BtLdr Program": program_terminal_text_to_flash

enum class MemDumpInterface { OndrelApplication = 0, TorvelApplication = 1, BootLoaderEthernet = 2, BootLoaderSerial = 3 };
// "Memory Dump": into the file the operator chooses. Returns the bytes written, or -1 when nothing ran.
qint64 btnMemDumpClick(AppContext& ctx);
// The dump itself, into a chosen file.
qint64 memory_dump_to(AppContext& ctx, const QString& path, MemDumpInterface interface, std::uint32_t address,
                      std::uint32_t length);

// The S-record list loaded into srec_list: the file it came from and how many flash sectors sending it
// erases first (none for an SRAM file). A refused or cleared list has neither.
struct LoadedSRecordList {
    QString file;
    int sectors_to_erase = 0;
};
LoadedSRecordList& loaded_srecord_list(AppContext& ctx);

// "Select MOT File": choose, check and load; true when a list is ready to send.
bool btnSRecClick(AppContext& ctx);
// Loads and checks a file into the list with the page's check boxes and boot loader choice.
bool load_srecord_file(AppContext& ctx, const QString& path);
// The same with options of the caller's own (the advanced utility's: its file and kind decide, never
// the page's boxes).
bool load_srecord_file(AppContext& ctx, const QString& path, const firmware::FlashFileOptions& options);
// How the loaded list is programmed: the file's kind and the unit's boot loader, and whether the flash
// is read back afterwards (never for DSP and SRAM files, which the boot loader places).
struct FlashProgramRequest {
    firmware::FlashFileOptions options;
    bool verify = true;
};
// Sends the loaded list over the serial link through the boot loader. 0 success, 1 or 2 erase failed,
// 3 programming failed (or the read-back differs), -1 not sent, -2 stopped by the operator.
int program_flash(AppContext& ctx, const FlashProgramRequest& request);
// The request of the page's check boxes, boot loader choice and "Verify after Programming".
FlashProgramRequest shown_flash_request(AppContext& ctx);
// "Program FLASH": the page's request.
int btnFlashClick(AppContext& ctx);
// Sends the loaded list to the boot loader over the open serial link: 0 or the failed stage. Every
// command needs a reply; what the reply says is the boot loader's business (the read-back that follows
// a programming is what proves it).
int send_srecord_list(AppContext& ctx);
int send_srecord_list(AppContext& ctx, const firmware::FlashFileOptions& options);
// Reads the flash the loaded list programmed back over the serial port and compares it with the list's
// data records: empty when they agree, else the first difference (or the failed read) in words.
QString verify_srecord_list(AppContext& ctx);
void btnFlashXClick(AppContext& ctx);
// The options of the page's check boxes and boot loader choice.
firmware::FlashFileOptions flash_file_options(AppContext& ctx);

// "Compile ROM File": the selection page pnlSCompile ("Select S-Record Files for ROM": the check list
// cblSCompile, the prompt lblSRecDlg, btnSCompile "OK" and btnSRECcancel "CANCEL", whose answer is
// btnSCompile's Tag) asks for the entries, then the ROM file and each entry's file in turn, each after
// its prompt. True when the ROM file was written.
bool btnBuildSRecClick(AppContext& ctx);
inline const QStringList kRomCompileItems = {"BootLoader", "DSP File", "H8 File", "FLASH Defaults & Tables",
                                             "ROM Defaults & Tables"};
// Checking an entry while both defaults entries are checked unchecks "ROM Defaults & Tables".
void rom_selection_edited(AppContext& ctx);
struct RomSource {
    firmware::RomEntry entry;
    QStringList files;  // the DSP entry: the code file, then the data file
};
// Writes a ROM file entry by entry; each step shows the operator its own failure message and returns
// false. The file is replaced only by finish(): a compile that stops earlier leaves what was there.
// At the end of each file with records at 0x10000..0x1FFFF or 0x20000..0x2FFFF (the DSP's) the
// terminal gets those ranges as they stand over the compile so far: "Min Address = …,  Max Address = …,  Min DAddress = …,  Max DAddress = …".
class RomCompiler {
public:
    explicit RomCompiler(AppContext& ctx);
    ~RomCompiler();
    bool begin(const QString& rom_path, bool rom_defaults_checked);
    bool add(const RomSource& source);
    bool finish();

private:
    struct Impl;
    AppContext& ctx_;
    std::unique_ptr<Impl> impl_;
};
// The whole compile from chosen files (the command line's "rom compile").
bool compile_rom_file(AppContext& ctx, const QString& rom_path, const std::vector<RomSource>& sources);
// "Make FIPS File" (states false) and "Make States File" (states true), into the application folder.
bool btnMakeFIPSClick(AppContext& ctx, bool states);

inline const QString kInvalidSRecord = "Invalid S-Record, Error Detected.";

}  // namespace ondrel
