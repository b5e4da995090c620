/*
 * Runs a Hayes modem over a serial port it shares with its owner, using a four-state machine.
 * command() and hang_up() write to the port, then wait in the event pump. The owner passes each
 * received chunk to feed(), and scan_lines() finds a final result there, which ends the wait by
 * leaving Waiting. While dialling, scan_lines() turns CONNECT into connected() with a speed and
 * any line that is not a progress report into failed(). Once the state is Data, feed() hands back
 * what follows as call data. answers_at() probes a port on its own, with a separate port object.
 */
#include "link/ops/hayes_modem.h"

#include <QStringList>

#include "core/ops/event_pump.h"

namespace ondrel {
namespace {

// Failure results are matched exactly by is_final_result, so a failure line with extra text is not
// final unless it arrives during a dial.
const QStringList kFailures = {"BUSY", "NO CARRIER", "NO DIALTONE", "NO DIAL TONE", "NO ANSWER", "ERROR"};

// Waits the given time while events go on being processed.
void pause_ms(int ms) { EventPump::wait_until([] { return false; }, ms); }

}  // namespace

// A line is progress when it equals a progress word or starts with one followed by a space or
// colon: "CARRIER 28800" matches, "CARRIERX" does not.
bool is_dial_progress(const QString& line) {
    static const QStringList kProgress = {"RING", "RINGING", "RINGBACK", "DIALING", "DIALTONE", "CARRIER",
                                          "PROTOCOL", "COMPRESSION", "OK"};
    // Lines starting with "+" and the echo of an AT command never end a dial.
    if (line.startsWith('+') || line.startsWith("AT", Qt::CaseInsensitive)) return true;  // reports, an echo
    for (const QString& p : kProgress)
        if (line == p || line.startsWith(p + ' ') || line.startsWith(p + ':')) return true;
    return false;
}

bool is_final_result(const QString& line) {
    // CONNECT is matched by prefix, so "CONNECT 14400/ARQ" is final; the other results must match
    // exactly.
    return line == "OK" || line.startsWith("CONNECT") || kFailures.contains(line);
}

HayesModem::HayesModem(QSerialPort& port, QObject* parent) : QObject(parent), port_(port) {}

bool HayesModem::scan_lines() {
    for (;;) {
        // A line ends at whichever of CR or LF comes first. For "OK\r\n" the first pass yields
        // "OK" and leaves "\n", and the next pass yields an empty line, which is skipped.
        int end = answers_.indexOf('\n');
        int cr = answers_.indexOf('\r');
        if (end < 0 || (cr >= 0 && cr < end)) end = cr;
        // An unfinished line stays in the buffer until a later feed() completes it.
        if (end < 0) return false;
        QString line = QString::fromLatin1(answers_.left(end)).trimmed();
        answers_.remove(0, end + 1);
        if (line.isEmpty()) continue;
        // While dialling, any line but the progress reports is how the dial ended: a result this
        // layer does not know ("DELAYED", "BLACKLISTED", ...) fails the call at once.
        if (!is_final_result(line) && !(state_ == State::Dialling && !is_dial_progress(line))) continue;
        last_result_ = line;
        if (state_ == State::Dialling) {
            if (line.startsWith("CONNECT")) {
                state_ = State::Data;
                bool ok = false;
                // Worked example: "CONNECT 28800/ARQ" gives " 28800/ARQ", then trimmed and cut at
                // the space and then the slash, leaving 28800. A bare "CONNECT" parses to 0, so
                // the port's baud rate is reported instead.
                int speed = line.mid(7).trimmed().section(' ', 0, 0).section('/', 0, 0).toInt(&ok);
                emit connected(ok && speed > 0 ? speed : static_cast<int>(port_.baudRate()));
            } else if (line != "OK") {
                state_ = State::Idle;
                emit failed(line);
            } else {
                // An OK during a dial does not end it; scanning goes on.
                continue;
            }
        } else {
            // Outside a dial, any final result leaves Waiting, which is the condition command()'s
            // wait polls.
            state_ = State::Idle;
        }
        return true;
    }
}

QByteArray HayesModem::feed(const QByteArray& bytes) {
    answers_ += bytes;
    if (state_ == State::Idle) {
        // Unsolicited lines (RING, a late NO CARRIER) are read and dropped.
        scan_lines();
        // Caps the buffer so unsolicited partial lines cannot grow it without bound.
        if (answers_.size() > 1024) answers_.clear();
        return {};
    }
    scan_lines();
    // After CONNECT, the bytes left behind the CONNECT line belong to the call and are taken out
    // of the answer buffer.
    if (state_ == State::Data) {
        QByteArray data = answers_;
        answers_.clear();
        return data;
    }
    return {};
}

QString HayesModem::command(const QByteArray& line, int timeout_ms) {
    if (!port_.isOpen()) return {};
    // The old result and buffer are cleared before writing, so leftovers cannot satisfy this wait.
    state_ = State::Waiting;
    last_result_.clear();
    answers_.clear();
    port_.write(line + "\r");
    EventPump::wait_until([&] { return state_ != State::Waiting; }, timeout_ms);
    // On timeout the state returns to Idle and the result stays empty, so the caller gets an empty
    // text.
    if (state_ == State::Waiting) state_ = State::Idle;
    return last_result_;
}

bool HayesModem::dial(const QString& number) {
    // Echo off and word results keep the replies to lines that scan_lines() can match.
    if (command("ATE0V1", 2000) != "OK") {
        emit failed("The MODEM does not answer");
        return false;
    }
    // There is no wait here; the outcome comes later through feed() as a signal.
    state_ = State::Dialling;
    answers_.clear();
    port_.write("ATDT" + number.toLatin1() + "\r");
    return true;
}

void HayesModem::hang_up() {
    if (!port_.isOpen()) {
        state_ = State::Idle;
        return;
    }
    if (state_ == State::Dialling) {
        // Any character ends a dial in progress.
        state_ = State::Waiting;
        // The carriage return aborts the dial. The short wait lets a final result arrive, then the
        // state is forced to Idle so that the ATH command can run.
        port_.write("\r");
        EventPump::wait_until([&] { return state_ != State::Waiting; }, 2000);
        state_ = State::Idle;
        command("ATH", 2000);
        return;
    }
    // An Idle or Waiting modem has no call to end.
    if (state_ != State::Data) return;
    state_ = State::Waiting;
    answers_.clear();
    last_result_.clear();
    // DTR is held low for 250 ms to drop the call. When the port cannot drive DTR, the escape
    // sequence is used instead.
    if (port_.setDataTerminalReady(false)) {
        pause_ms(250);
        port_.setDataTerminalReady(true);
    } else {
        // No DTR line (a pseudo-terminal, some adapters): the escape sequence, framed by silence.
        pause_ms(guard_ms_ + guard_ms_ / 2);
        port_.write("+++");
        EventPump::wait_until([&] { return state_ != State::Waiting; }, guard_ms_ + 2000);
    }
    // ATH is sent on both paths, and the state ends at Idle whether or not the modem answered.
    command("ATH", 2000);
    state_ = State::Idle;
}

bool HayesModem::answers_at(const QString& path, int timeout_ms) {
    // The probe opens its own port at 57600 baud, so port_ is never touched. The read connection
    // goes away with this local port.
    QSerialPort port(path);
    port.setBaudRate(57600);
    if (!port.open(QIODevice::ReadWrite)) return false;
    QByteArray got;
    QObject::connect(&port, &QSerialPort::readyRead, [&] { got += port.readAll(); });
    port.write("AT\r");
    bool ok = EventPump::wait_until(
        [&] {
            // Only an OK ended by CR or LF counts, so a partly received line cannot pass.
            return got.contains("OK\r") || got.contains("OK\n");
        },
        timeout_ms);
    port.close();
    return ok;
}

}  // namespace ondrel
