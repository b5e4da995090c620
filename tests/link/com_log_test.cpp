// The serial log capture, the terminal display text and the communications device text.
#include <gtest/gtest.h>

#include "link/com_log.h"
#include "link/comm_device.h"

namespace ondrel {
namespace {

// Copies the characters of s into a Bytes value without a terminator, so the embedded control
// bytes such as "\x01" and "\x04" stay as single bytes.
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Keeps the receive buffer and the active flag across calls, as a receiver holds them between
// receptions; each feed appends its text and reruns run_log_capture, and every span the capture
// hands out is appended to log.
struct Capture {
    Bytes buffer;
    bool active = false;
    std::string log;
    void feed(std::string_view s) {
        buffer.insert(buffer.end(), s.begin(), s.end());
        run_log_capture(buffer, active, [&](ByteSpan b) { log.append(b.begin(), b.end()); });
    }
};

// The junk before SOH is thrown away, the full marker switches capture on, and "abc" is written
// out when the next control byte, EOT, arrives.
TEST(LogCapture, TextBetweenTheMarkerAndTheNextControlByteGoesToTheLog) {
    Capture c;
    c.feed("junk\x01" "EAS LTERM ON\x04" "abc\x04");
    EXPECT_EQ(c.log, "abc");
    EXPECT_FALSE(c.active);
    EXPECT_TRUE(c.buffer.empty());  // the EOT that ended it was dropped
}

// The first reception leaves capture active with "line one\r\n" already logged; the ACK in the
// second reception ends it.
TEST(LogCapture, CaptureGoesOnAcrossReceptions) {
    Capture c;
    c.feed("\x01" "EAS LTERM ON\x04" "line one\r\n");
    EXPECT_TRUE(c.active);
    c.feed("line two\r\n\x06");
    EXPECT_EQ(c.log, "line one\r\nline two\r\n");
    EXPECT_FALSE(c.active);
}

// The buffer ends in 13 of the marker's 14 bytes, so those 13 are kept and "xx\x04" before them is
// dropped; the "N\x04" in the next feed completes the marker, and here a NAK ends the run.
TEST(LogCapture, PartialMarkerWaitsAndLongUnmatchedTextIsDiscarded) {
    Capture c;
    c.feed("xx\x04\x01" "EAS LTERM O");  // 13 bytes of marker
    EXPECT_EQ(c.buffer, text("\x01" "EAS LTERM O"));
    c.feed("N\x04" "data\x15");
    EXPECT_EQ(c.log, "data");
    Capture d;
    // Once 14 bytes follow SOH without matching the marker, they are discarded rather than held.
    d.feed("\x01" "ABCDEFGHIJKLM");  // 14 bytes that are no marker
    EXPECT_TRUE(d.buffer.empty());
    Capture e;
    // With no control byte in it, the whole buffer is dropped.
    e.feed("no control bytes at all");
    EXPECT_TRUE(e.buffer.empty());
}

// A run of exactly kMaxCaptureRun bytes without an ending byte is held and nothing is logged; one
// more byte writes out the whole run and switches capture off.
TEST(LogCapture, AnEndlessRunIsWrittenOutWhole) {
    Capture c;
    c.feed("\x01" "EAS LTERM ON\x04");
    std::string run(kMaxCaptureRun, 'a');
    c.feed(run);
    EXPECT_TRUE(c.active);
    EXPECT_EQ(c.log, "");
    c.feed("b");
    EXPECT_EQ(c.log, run + "b");
    EXPECT_FALSE(c.active);
}

TEST(DisplayText, ControlBytesAreShownByNumber) {
    // Each control byte becomes its number in "<#n#>"; a CR is also followed by a real "\r\n" line
    // break, so the input "\r\n" turns into "<#13#>\r\n<#10#>".
    EXPECT_EQ(serial_display_text(text("A\x06" "B\r\n")), "A<#6#>B<#13#>\r\n<#10#>");
}

TEST(CommDevice, DeviceTexts) {
    struct Case {
        const char* text;
        LinkKind kind;
        int port;
    };
    // Port numbers 7 and 12, with or without a space after "COM", are taken. COM0, COM99, COMx and
    // the empty text all fall back to serial port 1. A modem text keeps port 1 even though it
    // names COM3.
    const Case cases[] = {{"Direct to COM7", LinkKind::Serial, 7},   {"Direct to COM12", LinkKind::Serial, 12},
                          {"Direct to COM0", LinkKind::Serial, 1},   {"Direct to COM99", LinkKind::Serial, 1},
                          {"Direct to COMx", LinkKind::Serial, 1},   {"Ethernet TCP Port", LinkKind::Tcp, 1},
                          {"", LinkKind::Serial, 1},                 {"Hayes Modem on COM3", LinkKind::Modem, 1},
                          // as the upgrade's link page writes it
                          {"Direct to COM 12", LinkKind::Serial, 12}, {"Direct to COM 7", LinkKind::Serial, 7}};
    for (const Case& c : cases) {
        CommDevice d = parse_comm_device(c.text);
        EXPECT_EQ(d.kind, c.kind) << c.text;
        EXPECT_EQ(d.port, c.port) << c.text;
    }
    // The modem text is kept whole as the modem name.
    EXPECT_EQ(parse_comm_device("Hayes Modem on COM3").modem_name, "Hayes Modem on COM3");
}

TEST(SerialNumbering, FixedDevicesAndBack) {
    // Numbers 1..16 map to ttyS0..15, 17..24 to ttyUSB0..7, and 25..32 to ttyACM0..7; 0 and 33 are
    // outside the table and give an empty path.
    EXPECT_EQ(default_serial_device(1), "/dev/ttyS0");
    EXPECT_EQ(default_serial_device(16), "/dev/ttyS15");
    EXPECT_EQ(default_serial_device(17), "/dev/ttyUSB0");
    EXPECT_EQ(default_serial_device(25), "/dev/ttyACM0");
    EXPECT_EQ(default_serial_device(32), "/dev/ttyACM7");
    EXPECT_EQ(default_serial_device(0), "");
    EXPECT_EQ(default_serial_device(33), "");
    // Each table entry maps back to its own number; ttyUSB8 and a pseudo-terminal are not in the
    // table and give 0.
    for (int n = 1; n <= 32; ++n) EXPECT_EQ(serial_number_of_device(default_serial_device(n)), n);
    EXPECT_EQ(serial_number_of_device("/dev/ttyUSB8"), 0);
    EXPECT_EQ(serial_number_of_device("/dev/pts/3"), 0);
}

}  // namespace
}  // namespace ondrel
