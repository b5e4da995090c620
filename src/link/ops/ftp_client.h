// The FTP client that carries files to the network card: libcurl's multi interface driven by the Qt
// event loop (socket notifiers and a timer), so waiting code keeps processing events.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace ondrel {

class FtpClient : public QObject {
    Q_OBJECT
public:
    // -1 connecting, 1 connected, 2 logged in, 0 disconnected.
    enum State { kConnecting = -1, kDisconnected = 0, kConnected = 1, kLoggedIn = 2 };

    explicit FtpClient(QObject* parent = nullptr);
    ~FtpClient() override;

    int state() const { return state_; }
    // The component's settings, taken by the next connection: the socket send buffer in bytes (0: the
    // system's) and the read time-out, the server's silence that ends a transfer (also the wait for
    // its reply after the last data, while that data still drains over a slow link).
    void set_send_buffer(int bytes) { send_buffer_ = bytes; }
    void set_read_timeout_ms(int ms) { read_timeout_ms_ = ms; }
    int send_buffer() const { return send_buffer_; }
    int read_timeout_ms() const { return read_timeout_ms_; }
    // Starts connecting and logging in; the state becomes 2 (logged in) or 0. False when the
    // connection could not even be started.
    bool start_connect(const QString& host, int port, const QString& user, const QString& password, int timeout_ms);
    // Starts storing a local file under a remote name in a remote folder (empty: the log-in folder).
    // A folder that cannot be entered is ignored. The result arrives with transfer_done().
    bool start_put(const QString& local_file, const QString& remote_name, const QString& remote_folder);
    bool transfer_running() const { return transfer_running_; }
    bool last_transfer_ok() const { return last_ok_; }
    QString last_error() const { return last_error_; }
    // Closes the connection (the server is told QUIT); the state becomes 0.
    void disconnect_now();

signals:
    void stateChanged(int state);
    void transfer_done(bool ok);

private:
    struct Curl;
    static int socket_callback(void* easy, int fd, int what, void* self, void* socket_data);
    static int timer_callback(void* multi, long timeout_ms, void* self);
    static int socket_options(void* self, long fd, int purpose);
    void socket_activity(int fd, int action);
    void check_done();
    bool start_transfer(const QString& url, bool upload);
    void set_state(int s);

    std::unique_ptr<Curl> curl_;
    QHash<int, QSocketNotifier*> readers_, writers_;
    QTimer* timer_ = nullptr;
    int state_ = kDisconnected;
    QString host_, user_, password_;
    int port_ = 21;
    int send_buffer_ = 0;
    int read_timeout_ms_ = 5000;
    bool transfer_running_ = false;
    bool connecting_ = false;
    bool last_ok_ = false;
    QString last_error_;
    // The upload in progress.
    QString put_local_, put_name_, put_folder_;
    bool put_retry_at_root_ = false;
};

}  // namespace ondrel
