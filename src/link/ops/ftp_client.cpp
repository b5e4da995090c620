/*
 * Runs libcurl's multi interface inside the Qt event loop, so FTP log-in checks and uploads
 * proceed without blocking. libcurl names the sockets to watch and its next deadline through
 * socket_callback and timer_callback; these create QSocketNotifiers and arm a single-shot QTimer,
 * and both paths feed curl_multi_socket_action and then check_done. start_connect runs a body-less
 * request to the root as the log-in check, and check_done moves the state to logged in or
 * disconnected. start_put requires the logged-in state, streams a local file, and may retry once
 * at the root. One reused easy handle means one transfer at a time, guarded by transfer_running_.
 */
#include "link/ops/ftp_client.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <curl/curl.h>
#include <sys/socket.h>

#include "core/ops/idle_skip_hold.h"

namespace ondrel {

// Owns the libcurl handles, the local file open during a put, and the buffer libcurl fills with
// the last failure text.
struct FtpClient::Curl {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    std::FILE* upload = nullptr;
    char error[CURL_ERROR_SIZE] = {};
};

namespace {

// The static initializer makes curl_global_init run once per process; its result is not checked.
void global_init() {
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

}  // namespace

// Called by libcurl for each socket it creates. SO_SNDBUF is set only when send_buffer_ is
// positive, a setsockopt failure is ignored, and the socket is always accepted.
int FtpClient::socket_options(void* self_ptr, long fd, int) {
    auto* self = static_cast<FtpClient*>(self_ptr);
    if (self->send_buffer_ > 0) {
        const int size = self->send_buffer_;
        ::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    return CURL_SOCKOPT_OK;
}

FtpClient::FtpClient(QObject* parent) : QObject(parent), curl_(std::make_unique<Curl>()) {
    global_init();
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    // libcurl's deadline passed: it is told so, and any finished transfer is then collected.
    connect(timer_, &QTimer::timeout, this, [this] {
        int running = 0;
        if (curl_->multi) curl_multi_socket_action(curl_->multi, CURL_SOCKET_TIMEOUT, 0, &running);
        check_done();
    });
}

FtpClient::~FtpClient() {
    disconnect_now();
    qDeleteAll(readers_);
    qDeleteAll(writers_);
}

// Repeating the current state does nothing. The idle-wait hold changes only when crossing into or
// out of kDisconnected, so Connecting to LoggedIn keeps the existing hold.
void FtpClient::set_state(int s) {
    if (state_ == s) return;
    // The server in another process answers without this process seeing it work: while the connection
    // is open, the tests' idle-wait seam must not end a wait for want of events.
    if ((state_ == kDisconnected) != (s == kDisconnected)) hold_idle_wait_skip(s != kDisconnected);
    state_ = s;
    emit stateChanged(s);
}

// libcurl reports, per socket, which directions to watch. A direction no longer wanted loses its
// notifier, and an existing notifier is reused rather than recreated. CURL_POLL_REMOVE drops both.
int FtpClient::socket_callback(void*, int fd, int what, void* self_ptr, void*) {
    auto* self = static_cast<FtpClient*>(self_ptr);
    auto drop = [fd](QHash<int, QSocketNotifier*>& set) {
        // This may run inside one of the notifier's own signals: switch it off now, delete it later.
        if (QSocketNotifier* n = set.take(fd)) {
            n->setEnabled(false);
            n->deleteLater();
        }
    };
    if (what == CURL_POLL_REMOVE) {
        drop(self->readers_);
        drop(self->writers_);
        return 0;
    }
    auto want = [&](QHash<int, QSocketNotifier*>& set, QSocketNotifier::Type type, int action, bool on) {
        if (!on) {
            drop(set);
            return;
        }
        if (set.contains(fd)) return;
        auto* n = new QSocketNotifier(fd, type, self);
        QObject::connect(n, &QSocketNotifier::activated, self, [self, fd, action] { self->socket_activity(fd, action); });
        set.insert(fd, n);
    };
    want(self->readers_, QSocketNotifier::Read, CURL_CSELECT_IN, what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    want(self->writers_, QSocketNotifier::Write, CURL_CSELECT_OUT, what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
    return 0;
}

// A negative timeout cancels the timer. 0 arms a zero-delay shot that fires on the next event-loop
// pass.
int FtpClient::timer_callback(void*, long timeout_ms, void* self_ptr) {
    auto* self = static_cast<FtpClient*>(self_ptr);
    if (timeout_ms < 0) self->timer_->stop();
    else self->timer_->start(static_cast<int>(timeout_ms));
    return 0;
}

void FtpClient::socket_activity(int fd, int action) {
    int running = 0;
    if (curl_->multi) curl_multi_socket_action(curl_->multi, fd, action, &running);
    check_done();
}

// The multi handle and its callbacks are created on first use. The easy handle is reset for each
// transfer so options from the previous one, such as UPLOAD or NOBODY, do not carry over. libcurl
// copies string options, so the local QByteArrays may go out of scope.
bool FtpClient::start_transfer(const QString& url, bool upload) {
    if (!curl_->multi) {
        curl_->multi = curl_multi_init();
        curl_multi_setopt(curl_->multi, CURLMOPT_SOCKETFUNCTION, &FtpClient::socket_callback);
        curl_multi_setopt(curl_->multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(curl_->multi, CURLMOPT_TIMERFUNCTION, &FtpClient::timer_callback);
        curl_multi_setopt(curl_->multi, CURLMOPT_TIMERDATA, this);
    }
    if (!curl_->easy) curl_->easy = curl_easy_init();
    if (!curl_->multi || !curl_->easy) return false;
    CURL* e = curl_->easy;
    curl_easy_reset(e);
    // Each transfer logs in on a connection of its own: a reused FTP connection can leave the
    // socket-driven interface waiting on a data connection it never reports.
    curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    QByteArray u = url.toUtf8(), user = user_.toUtf8(), pass = password_.toUtf8();
    curl_easy_setopt(e, CURLOPT_URL, u.constData());
    curl_easy_setopt(e, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(e, CURLOPT_PASSWORD, pass.constData());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    if (qEnvironmentVariableIsSet("ONDREL_FTP_TRACE")) curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, curl_->error);
    // The read time-out: the server's silence that ends a transfer, and the wait for its reply.
    const long read_timeout_s = std::max(1L, static_cast<long>((read_timeout_ms_ + 999) / 1000));
    curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, read_timeout_s);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, read_timeout_s);
    curl_easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, &FtpClient::socket_options);
    curl_easy_setopt(e, CURLOPT_SOCKOPTDATA, this);
    if (upload) {
        curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(e, CURLOPT_READDATA, curl_->upload);
        curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(QFileInfo(put_local_).size()));
    } else {
        // The connect check logs in and lists nothing, transferring no file.
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    }
    curl_->error[0] = 0;
    // Set before the handle is added, and cleared again if adding fails.
    transfer_running_ = true;
    if (curl_multi_add_handle(curl_->multi, e) != CURLM_OK) {
        transfer_running_ = false;
        return false;
    }
    return true;
}

// Refused while any transfer runs. The timeout caps both the TCP connect and the whole log-in
// check.
bool FtpClient::start_connect(const QString& host, int port, const QString& user, const QString& password,
                              int timeout_ms) {
    if (transfer_running_) return false;
    host_ = host;
    port_ = port;
    user_ = user;
    password_ = password;
    set_state(kConnecting);
    connecting_ = true;
    QUrl url;
    url.setScheme("ftp");
    url.setHost(host);
    url.setPort(port_);
    url.setPath("/");
    if (!start_transfer(url.toString(QUrl::FullyEncoded), false)) {
        connecting_ = false;
        set_state(kDisconnected);
        return false;
    }
    curl_easy_setopt(curl_->easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout_ms));
    curl_easy_setopt(curl_->easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_ms));
    return true;
}

// Refused unless logged in and idle. The remote name defaults to the local file name. Slashes
// around the folder are trimmed, so "/a/b/" gives the path "/a/b/name" and an empty folder gives
// "/name". A root retry is allowed only when a folder was given.
bool FtpClient::start_put(const QString& local_file, const QString& remote_name, const QString& remote_folder) {
    if (transfer_running_ || state_ != kLoggedIn) return false;
    put_local_ = local_file;
    put_name_ = remote_name.isEmpty() ? QFileInfo(local_file).fileName() : remote_name;
    put_folder_ = remote_folder;
    put_retry_at_root_ = !remote_folder.isEmpty();
    curl_->upload = std::fopen(QFile::encodeName(local_file).constData(), "rb");
    if (!curl_->upload) return false;
    QUrl url;
    url.setScheme("ftp");
    url.setHost(host_);
    url.setPort(port_);
    QString folder = remote_folder;
    while (folder.startsWith('/')) folder.remove(0, 1);
    while (folder.endsWith('/')) folder.chop(1);
    url.setPath("/" + (folder.isEmpty() ? QString() : folder + "/") + put_name_);
    if (!start_transfer(url.toString(QUrl::FullyEncoded), true)) {
        std::fclose(curl_->upload);
        curl_->upload = nullptr;
        return false;
    }
    return true;
}

// Drains every finished transfer libcurl reports. A connect check only changes the state and emits
// no transfer_done. A put closes its file first. If the folder was denied, the put is restarted
// once at the root without emitting.
void FtpClient::check_done() {
    if (!curl_->multi) return;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(curl_->multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURLcode result = msg->data.result;
        curl_multi_remove_handle(curl_->multi, msg->easy_handle);
        transfer_running_ = false;
        last_ok_ = result == CURLE_OK;
        last_error_ = last_ok_ ? QString() : QString::fromLocal8Bit(curl_->error[0] ? curl_->error : curl_easy_strerror(result));
        if (connecting_) {
            connecting_ = false;
            set_state(last_ok_ ? kLoggedIn : kDisconnected);
            continue;
        }
        if (curl_->upload) {
            std::fclose(curl_->upload);
            curl_->upload = nullptr;
        }
        if (!last_ok_ && result == CURLE_REMOTE_ACCESS_DENIED && put_retry_at_root_) {
            // The folder could not be entered: store the file where the log-in left us.
            put_retry_at_root_ = false;
            QString local = put_local_, name = put_name_;
            if (start_put(local, name, QString())) continue;
        }
        emit transfer_done(last_ok_);
    }
}

// Removes and frees both handles, closes any upload file, and schedules the notifiers for deletion
// rather than deleting them, since this may run inside one of their signals. It ends in
// kDisconnected even if nothing was open.
void FtpClient::disconnect_now() {
    if (curl_->multi && curl_->easy) curl_multi_remove_handle(curl_->multi, curl_->easy);
    transfer_running_ = connecting_ = false;
    if (curl_->upload) {
        std::fclose(curl_->upload);
        curl_->upload = nullptr;
    }
    // Cleaning up the multi handle closes its connections (an FTP connection says QUIT).
    if (curl_->easy) curl_easy_cleanup(curl_->easy);
    if (curl_->multi) curl_multi_cleanup(curl_->multi);
    curl_->easy = nullptr;
    curl_->multi = nullptr;
    timer_->stop();
    for (auto* n : readers_) n->deleteLater();
    for (auto* n : writers_) n->deleteLater();
    readers_.clear();
    writers_.clear();
    set_state(kDisconnected);
}

}  // namespace ondrel
