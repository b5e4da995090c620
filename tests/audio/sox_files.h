// Recordings made by the converter itself, and its own conversion of them to the unit's format, so
// the tests compare against what the outside program does rather than against our own reading.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace ondrel::testing {

// Runs sox with the arguments; false (and a test failure) when it does not succeed.
inline bool run_sox(const QStringList& args) {
    QProcess p;
    p.start("sox", args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "sox " << args.join(' ').toStdString() << ": " << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// A tone of the given seconds; format options (rate, channels, encoding) go before the file name.
inline QString make_tone(const QString& path, double seconds, const QStringList& format = {"-r", "8000", "-c", "1",
                                                                                           "-b", "16"}) {
    QStringList args = {"-n"};
    args << format << path << "synth" << QString::number(seconds) << "sine" << "440";
    return run_sox(args) ? path : QString();
}

// sox's own conversion of a file to raw 8 kHz 16-bit signed big-endian mono.
inline QByteArray sox_raw(const QString& wav, const QString& raw_path) {
    if (!run_sox({"-R", wav, "-t", "raw", "-e", "signed", "-b", "16", "-B", raw_path, "channels", "1", "rate", "8k"}))
        return {};
    QFile f(raw_path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void write_all(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace ondrel::testing
