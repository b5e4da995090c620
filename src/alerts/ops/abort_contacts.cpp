/*
 * Contacts many units from one thread's event loop: contact_units feeds targets into a ContactRun,
 * never more than the bound at once, and pumps events until a contact ends or the caller cancels.
 * Each Contact owns its socket and a single-shot timer. The timer first limits the connection,
 * then each send's wait for a reply. Signal handlers reach a contact only through a weak pointer
 * and ignore it once finished, so finish runs once per contact, reporting its result and bumping
 * the done counter the pump waits on. Finished contacts are dropped by collect on the next loop
 * turn.
 */
#include "alerts/ops/abort_contacts.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <memory>

#include "core/ops/event_pump.h"
#include "config/ip_text.h"
#include "link/frames.h"
#include "link/reply_parser.h"

namespace ondrel {

ContactLimits abort_contact_limits(int limit_ms) {
    ContactLimits l;
    // The reply wait is not clamped: 10000 gives connect 10000 and reply 5000, while 100 gives
    // connect 200 and reply 100.
    l.connect_ms = std::clamp(limit_ms, 200, 90000);
    l.reply_ms = limit_ms <= 4000 ? limit_ms : limit_ms / 2;
    l.retries = 1;
    return l;
}

namespace {

// One unit being contacted: its socket, its timer and what it received.
struct Contact {
    ContactTarget target;
    std::unique_ptr<QTcpSocket> socket;
    std::unique_ptr<QTimer> timer;
    Bytes received;
    ReplyParseState parse;
    int sends = 0;
    bool connected = false;
    bool finished = false;
};

class ContactRun {
public:
    ContactRun(const Bytes& frame, const ContactLimits& limits,
               const std::function<void(const ContactTarget&)>& on_started,
               const std::function<void(const ContactResult&)>& on_result)
        : frame_(frame), limits_(limits), on_started_(on_started), on_result_(on_result),
          sequence_(frame_sequence_word(frame)) {}

    void start(const ContactTarget& t) {
        auto c = std::make_shared<Contact>();
        c->target = t;
        c->socket = std::make_unique<QTcpSocket>();
        c->timer = std::make_unique<QTimer>();
        c->timer->setSingleShot(true);
        QTcpSocket* s = c->socket.get();
        // The handlers hold only a weak pointer, so a contact dropped from in_flight_ is not kept
        // alive by its own connections.
        std::weak_ptr<Contact> weak = c;
        QObject::connect(s, &QTcpSocket::connected, s, [this, weak] {
            if (auto c = weak.lock()) on_connected(*c);
        });
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, weak] {
            if (auto c = weak.lock()) on_ready_read(*c);
        });
        // A refused or dropped connection ends the contact without a reply.
        QObject::connect(s, &QTcpSocket::errorOccurred, s, [this, weak](QAbstractSocket::SocketError) {
            // -100 when the connection never opened, -101 when it opened but the reply never came.
            if (auto c = weak.lock()) finish(*c, false, c->connected ? -101 : -100);
        });
        QObject::connect(c->timer.get(), &QTimer::timeout, c->timer.get(), [this, weak] {
            if (auto c = weak.lock()) on_timeout(*c);
        });
        // Added to in_flight_ before the timer starts and the connect is made, so the contact is
        // counted from its first event on.
        in_flight_.push_back(c);
        if (on_started_) on_started_(t);
        c->timer->start(limits_.connect_ms);
        s->connectToHost(QHostAddress(QString::fromStdString(ip_to_text(t.ip))), t.port);
    }

    std::size_t in_flight() const { return in_flight_.size(); }

    // Drops the contacts that ended; their sockets are closed.
    void collect() {
        std::erase_if(in_flight_, [](const std::shared_ptr<Contact>& c) { return c->finished; });
    }

    void abort_all() {
        for (auto& c : in_flight_) {
            c->finished = true;
            c->timer->stop();
            c->socket->abort();
        }
        in_flight_.clear();
    }

private:
    // The timer is restarted with reply_ms on each send. With retries 1, a first timeout resends
    // (sends 1 <= 1) and a second one finishes (2 > 1): two sends in all.
    void send(Contact& c) {
        ++c.sends;
        c.received.clear();
        c.parse.reset(sequence_);
        c.socket->write(reinterpret_cast<const char*>(frame_.data()), static_cast<qint64>(frame_.size()));
        c.timer->start(limits_.reply_ms);
    }

    void on_connected(Contact& c) {
        if (c.finished) return;
        c.connected = true;
        send(c);
    }

    void on_ready_read(Contact& c) {
        if (c.finished) return;
        const QByteArray bytes = c.socket->readAll();
        c.received.insert(c.received.end(), bytes.begin(), bytes.end());
        Bytes reply;
        // received accumulates across reads, so a reply split over several packets is parsed once
        // it is all there.
        if (parse_binary_reply(c.received, c.parse, reply)) {
            finish(c, true, reply_code_of(reply));
            return;
        }
        // A packet that was not the reply to this frame: look for the next one.
        if (c.parse.phase >= ReplyParseState::kDone) c.parse.reset(sequence_);
    }

    void on_timeout(Contact& c) {
        if (c.finished) return;
        if (c.connected && c.sends <= limits_.retries) {
            send(c);
            return;
        }
        finish(c, false, c.connected ? -101 : -100);
    }

    void finish(Contact& c, bool replied, std::int32_t code) {
        // finished is set before abort, so any signal abort raises finds the contact finished and
        // returns.
        if (c.finished) return;
        c.finished = true;
        c.timer->stop();
        // The socket is closed when its contact is collected, outside its own signal.
        c.socket->abort();
        ++done_;
        if (on_result_) on_result_(ContactResult{c.target.index, replied, code});
    }

public:
    std::size_t done_ = 0;

private:
    Bytes frame_;
    ContactLimits limits_;
    // Held by reference: the callables must outlive the run, as they do while contact_units holds
    // it on its stack.
    const std::function<void(const ContactTarget&)>& on_started_;
    const std::function<void(const ContactResult&)>& on_result_;
    std::uint32_t sequence_;
    std::deque<std::shared_ptr<Contact>> in_flight_;
};

}  // namespace

bool contact_units(const std::vector<ContactTarget>& targets, const Bytes& frame, const ContactLimits& limits,
                   int max_in_flight, const std::function<bool()>& cancelled,
                   const std::function<void(const ContactTarget&)>& on_started,
                   const std::function<void(const ContactResult&)>& on_result) {
    const std::size_t bound = static_cast<std::size_t>(std::max(1, max_in_flight));
    ContactRun run(frame, limits, on_started, on_result);
    std::size_t next = 0;
    auto is_cancelled = [&] { return cancelled && cancelled(); };
    while (!is_cancelled()) {
        run.collect();
        while (next < targets.size() && run.in_flight() < bound && !is_cancelled()) run.start(targets[next++]);
        if (next >= targets.size() && run.in_flight() == 0) return true;
        const std::size_t done_before = run.done_;
        // Each wake-up means at least one contact ended (or cancellation), so the outer loop
        // collects it and starts the next target.
        EventPump::wait_until([&] { return run.done_ != done_before || is_cancelled(); }, -1);
    }
    // Contacts dropped here are not reported through on_result.
    run.abort_all();
    return false;
}

}  // namespace ondrel
