// The log file a download appends to, positioned at its end.
#pragma once

#include <QFile>
#include <QString>
#include <string_view>

namespace ondrel::logs {

class LogFileWriter {
public:
    explicit LogFileWriter(const QString& path) : file_(path) {}

    // Opens (creating it when missing), and cuts off a closing marker left by the previous download
    // when asked to.
    bool open(bool cut_marker);

    // Each piece reaches the file at once: a download that is killed keeps every record it stored.
    bool append(std::string_view text);
    bool close();

private:
    QFile file_;
    bool ok_ = true;
};

}  // namespace ondrel::logs
