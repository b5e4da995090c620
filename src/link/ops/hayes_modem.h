// The telephone modem: a Hayes AT-command layer on the serial port. It dials and hangs up, reads the
// modem's result codes while no call carries data, and reports a call's connection or failure.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

namespace ondrel {

class HayesModem : public QObject {
    Q_OBJECT
public:
    explicit HayesModem(QSerialPort& port, QObject* parent = nullptr);

    // True while the bytes the port receives are the modem's own answers rather than call data.
    bool reads_answers() const { return state_ != State::Data; }
    bool in_call() const { return state_ == State::Data; }
    // Bytes received while reads_answers(); returns what followed a CONNECT in the same read, which
    // is call data.
    QByteArray feed(const QByteArray& bytes);

    // Prepares the modem (echo off, word results) and dials; the outcome arrives as connected() or
    // failed(). Returns false, having emitted failed(), when the modem does not answer.
    bool dial(const QString& number);
    // Ends a call or an unfinished dial: drops DTR where the port can, otherwise escapes with "+++"
    // after the guard time and sends "ATH". Waits for the modem's answers (events are processed).
    void hang_up();
    // Sends a command line and waits until a final result code comes (at most timeout_ms);
    // returns that result ("OK", "ERROR", ...) or an empty text.
    QString command(const QByteArray& line, int timeout_ms);

    // The escape guard time (the modem's S12); 1,000 ms unless the modem was set otherwise.
    void set_guard_ms(int ms) { guard_ms_ = ms; }
    int guard_ms() const { return guard_ms_; }

    // True when a port answers "AT" with "OK".
    static bool answers_at(const QString& path, int timeout_ms = 1000);

signals:
    void connected(int speed);
    void failed(const QString& reason);

private:
    enum class State { Idle, Waiting, Dialling, Data };
    // Takes complete lines off the answer buffer; true when a final result was found.
    bool scan_lines();

    QSerialPort& port_;
    State state_ = State::Idle;
    QByteArray answers_;
    QString last_result_;
    int guard_ms_ = 1000;
};

// The final result codes of a Hayes modem; CONNECT may carry a speed.
bool is_final_result(const QString& line);
// The lines a modem may send while a dial is in progress without ending it (ringing, carrier and
// protocol reports, "+" reports, the echo of the command, OK).
bool is_dial_progress(const QString& line);

}  // namespace ondrel
