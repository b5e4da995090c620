// A real FTP server (python3-pyftpdlib) on a free loopback port, with one account, serving a folder:
// the stand-in for a unit's network card and for any FTP peer of the tests.
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>


namespace ondrel::testing {

class FtpServer {
public:
    ~FtpServer() { stop(); }

    // The port it listens on, or 0 when it did not start (log() then says why).
    // A refused log-on is answered after a tenth of a second rather than pyftpdlib's usual three.
    int start(const QString& root, const QString& user, const QString& password, bool writable = true) {
        const char* script =
            "import sys\n"
            "from pyftpdlib.authorizers import DummyAuthorizer\n"
            "from pyftpdlib.handlers import FTPHandler\n"
            "from pyftpdlib.servers import FTPServer\n"
            "root, user, password, perm = sys.argv[1:5]\n"
            "a = DummyAuthorizer(); a.add_user(user, password, root, perm=perm)\n"
            "FTPHandler.authorizer = a; FTPHandler.auth_failed_timeout = 0.1\n"
            "s = FTPServer(('127.0.0.1', 0), FTPHandler)\n"
            "print('starting FTP server on 127.0.0.1:%d' % s.address[1], flush=True)\n"
            "s.serve_forever()\n";
        return run({"-c", script, root, user, password, writable ? "elradfmwMT" : "elr"});
    }

    // A writable server that takes uploaded data at most bytes_per_second, as a slow link does.
    int start_throttled(const QString& root, const QString& user, const QString& password, int bytes_per_second) {
        const char* script =
            "import sys\n"
            "from pyftpdlib.authorizers import DummyAuthorizer\n"
            "from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler\n"
            "from pyftpdlib.servers import FTPServer\n"
            "root, user, password, limit = sys.argv[1:5]\n"
            "a = DummyAuthorizer(); a.add_user(user, password, root, perm='elradfmwMT')\n"
            "ThrottledDTPHandler.read_limit = int(limit)\n"
            "FTPHandler.authorizer = a; FTPHandler.dtp_handler = ThrottledDTPHandler\n"
            "s = FTPServer(('127.0.0.1', 0), FTPHandler)\n"
            "print('starting FTP server on 127.0.0.1:%d' % s.address[1], flush=True)\n"
            "s.serve_forever()\n";
        return run({"-c", script, root, user, password, QString::number(bytes_per_second)});
    }

private:
    int run(const QStringList& args) {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start("/usr/bin/python3", args);
        port_ = 0;
        const QRegularExpression started("starting FTP server on 127\\.0\\.0\\.1:(\\d+)");
        // Waited for on the process itself: its start-up is no event of this process, so a test that
        // lets idle waits pass at once would not wait it out.
        const QDeadlineTimer limit(20000);
        for (;;) {
            log_ += process_.readAll();
            auto m = started.match(QString::fromLatin1(log_));
            if (m.hasMatch()) port_ = m.captured(1).toInt();
            if (port_ != 0 || process_.state() == QProcess::NotRunning || limit.hasExpired()) break;
            process_.waitForReadyRead(static_cast<int>(limit.remainingTime()));
        }
        return port_;
    }

public:
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(5000);
    }

    int port() const { return port_; }
    std::string log() const { return log_.toStdString(); }

private:
    QProcess process_;
    QByteArray log_;
    int port_ = 0;
};

}  // namespace ondrel::testing
