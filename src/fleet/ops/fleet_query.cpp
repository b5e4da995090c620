/*
 * Asks each TCP site's unit for its versions and clock, a bounded number of sockets at once, on
 * the calling thread's event loop. query_fleet keeps up to jobs queries in flight through
 * QueryRun, waiting until one ends or the run is cancelled. Each query connects, sends the version
 * query and, by its reply, may follow with the older version query and the card version query.
 * Outcomes go straight into each site's status.
 */
#include "fleet/ops/fleet_query.h"

#include <QDateTime>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <memory>

#include "core/ops/event_pump.h"
#include "config/board_info.h"
#include "config/ip_text.h"
#include "link/command_codes.h"
#include "link/frames.h"
#include "link/reply_parser.h"
#include "transfer/unit_clock.h"

namespace ondrel {
namespace {

// Firmware older than this answers the version query without its versions; the older query has them.
constexpr std::uint32_t kFirstFullVersionReply = 0x6005B;

// The query awaiting a reply; each reply moves a query forward or ends it.
enum class Step { Versions, OlderVersions, CardVersion };

// One site's query; site points into the caller's vector, so its entries must stay in place for
// the run.
struct Query {
    FleetSiteStatus* site = nullptr;
    std::unique_ptr<QTcpSocket> socket;
    std::unique_ptr<QTimer> timer;
    Bytes received;
    ReplyParseState parse;
    std::uint32_t sequence = 0;
    Step step = Step::Versions;
    BoardInfoBlock board;
    bool connected = false;
    bool finished = false;
};

class QueryRun {
public:
    QueryRun(const FleetQueryLimits& limits, const std::function<void(const FleetSiteStatus&)>& on_done)
        : limits_(limits), on_done_(on_done) {}

    // Marks the site contacted, arms the connect time-out and connects; board defaults stand until
    // the unit answers.
    void start(FleetSiteStatus& site) {
        auto q = std::make_shared<Query>();
        q->site = &site;
        site.contacted = true;
        q->socket = std::make_unique<QTcpSocket>();
        q->timer = std::make_unique<QTimer>();
        q->timer->setSingleShot(true);
        q->board.set_defaults();
        QTcpSocket* s = q->socket.get();
        // The handlers hold only a weak pointer, so a query dropped by collect or abort_all is
        // never touched by a late signal.
        std::weak_ptr<Query> weak = q;
        QObject::connect(s, &QTcpSocket::connected, s, [this, weak] {
            if (auto q = weak.lock(); q && !q->finished) {
                q->connected = true;
                send(*q, cmd::kQueryVersions);
            }
        });
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, weak] {
            if (auto q = weak.lock()) on_ready_read(*q);
        });
        QObject::connect(s, &QTcpSocket::errorOccurred, s, [this, weak](QAbstractSocket::SocketError e) {
            auto q = weak.lock();
            if (!q) return;
            // A refusal is named as such; other errors read as the unit closing the link once
            // connected, and as the socket's own error text before.
            if (e == QAbstractSocket::ConnectionRefusedError) fail(*q, "connection refused");
            else if (q->connected) fail(*q, "connection closed by the unit");
            else fail(*q, "no connection: " + q->socket->errorString().toStdString());
        });
        QObject::connect(q->timer.get(), &QTimer::timeout, q->timer.get(), [this, weak] {
            if (auto q = weak.lock())
                fail(*q, q->connected ? "no reply to the version query"
                                      : "no connection within " + std::to_string(limits_.connect_ms / 1000) + " s");
        });
        in_flight_.push_back(q);
        // One single-shot timer serves both waits: connect_ms here, reply_ms after each send.
        q->timer->start(limits_.connect_ms);
        s->connectToHost(QHostAddress(QString::fromStdString(ip_to_text(site.link.address))), site.link.port);
    }

    std::size_t in_flight() const { return in_flight_.size(); }
    void collect() {
        std::erase_if(in_flight_, [](const std::shared_ptr<Query>& q) { return q->finished; });
    }
    void abort_all() {
        for (auto& q : in_flight_) {
            q->finished = true;
            q->timer->stop();
            q->socket->abort();
            // Aborted sites read as not contacted, so site_failed does not count them as
            // unreachable.
            q->site->contacted = false;
        }
        in_flight_.clear();
    }
    std::size_t done = 0;

private:
    // Sends a command without data: bytes left from the previous reply are dropped and the timer
    // becomes the reply time-out.
    void send(Query& q, CommandCode code) {
        const Bytes frame = build_binary_frame(code, {}, 0, 0);
        q.received.clear();
        q.sequence = frame_sequence_word(frame);
        q.parse.reset(q.sequence);
        q.socket->write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
        q.timer->start(limits_.reply_ms);
    }

    void on_ready_read(Query& q) {
        if (q.finished) return;
        const QByteArray bytes = q.socket->readAll();
        q.received.insert(q.received.end(), bytes.begin(), bytes.end());
        Bytes raw;
        // Several replies may arrive in one read; each is handled in turn until one ends the
        // query.
        while (!q.finished && parse_binary_reply(q.received, q.parse, raw)) {
            on_reply(q, raw);
            raw.clear();
        }
        if (!q.finished && q.parse.phase >= ReplyParseState::kDone) q.parse.reset(q.sequence);
    }

    // The steps of the connect's version query, one reply at a time.
    void on_reply(Query& q, const Bytes& raw) {
        const std::int32_t code = reply_code_of(raw);
        const Bytes payload = reply_payload(raw);
        switch (q.step) {
            case Step::Versions: {
                if (code < 1) return fail(q, "the version query was refused (reply code " + std::to_string(code) + ")");
                // The PC's clock at the moment the unit's time came back.
                q.site->clock_offset_s = 0;
                const std::int64_t pc_now = QDateTime::currentSecsSinceEpoch();
                q.board.from_unit_image(payload);
                if (q.board.firmware_version >= kFirstFullVersionReply) {
                    const auto& r = q.board.reserved36;
                    // The unit's time is the first four bytes of reserved36, most significant
                    // first, and its zone number the next two: bytes 00 00 01 02 give 258.
                    const std::uint32_t unit_time = (std::uint32_t{r[0]} << 24) | (std::uint32_t{r[1]} << 16) |
                                                    (std::uint32_t{r[2]} << 8) | r[3];
                    const unsigned zone = (unsigned{r[4]} << 8) | r[5];
                    q.site->clock_known = true;
                    q.site->clock_offset_s = unix_from_unit_time(unit_time) - pc_now;
                    q.site->time_zone = unit_local_time(unit_time, zone).abbreviation;
                    return succeed(q);
                }
                q.step = Step::OlderVersions;
                return send(q, cmd::kQueryOlderVersions);
            }
            case Step::OlderVersions: {
                if (code >= 1) {
                    BoardInfoBlock older;
                    older.from_older_version_record(payload);
                    // A record with firmware version 0 carried no versions, so the first reply's
                    // values stay.
                    if (older.firmware_version != 0) {
                        q.board.boot_version = older.boot_version;
                        q.board.dsp_version = older.dsp_version;
                        q.board.firmware_version = older.firmware_version;
                        q.board.fips_version = older.fips_version;
                        q.board.interface_kind = older.interface_kind;
                    }
                }
                // Only a unit whose interface kind is 2 is asked for its card version; an
                // older-query refusal still succeeds with what the first reply gave.
                if (q.board.interface_kind != 2) return succeed(q);
                q.step = Step::CardVersion;
                return send(q, cmd::kCardVersion);
            }
            case Step::CardVersion:
                // Card version from bytes 1 and 3 of the payload: 1 and 2 there give 65538; a
                // refusal or a shorter payload leaves the default.
                if (code >= 1 && payload.size() >= 4) q.board.card_version = payload[1] * 65536u + payload[3];
                return succeed(q);
        }
    }

    void succeed(Query& q) {
        FleetSiteStatus& s = *q.site;
        s.reachable = true;
        s.reason.clear();
        s.versions = {q.board.firmware_version, q.board.boot_version, q.board.dsp_version, q.board.fips_version,
                      q.board.card_version, q.board.has_network_card()};
        end(q);
    }

    void fail(Query& q, const std::string& why) {
        if (q.finished) return;
        q.site->reachable = false;
        q.site->reason = why;
        end(q);
    }

    // Each query ends once: done counts it for query_fleet's wait and on_done hears of it, whether
    // it succeeded or failed.
    void end(Query& q) {
        if (q.finished) return;
        q.finished = true;
        q.timer->stop();
        // The socket is closed now and deleted when the query is collected, outside its own signal.
        q.socket->abort();
        ++done;
        if (on_done_) on_done_(*q.site);
    }

    FleetQueryLimits limits_;
    const std::function<void(const FleetSiteStatus&)>& on_done_;
    std::deque<std::shared_ptr<Query>> in_flight_;
};

}  // namespace

bool query_fleet(std::vector<FleetSiteStatus>& sites, int jobs, const FleetQueryLimits& limits,
                 const std::function<bool()>& cancelled, const std::function<void(const FleetSiteStatus&)>& on_done) {
    const std::size_t bound = static_cast<std::size_t>(std::max(1, jobs));
    std::vector<FleetSiteStatus*> pending;
    for (auto& s : sites)
        if (s.link.transport == LinkKind::Tcp) pending.push_back(&s);
    QueryRun run(limits, on_done);
    std::size_t next = 0;
    auto is_cancelled = [&] { return cancelled && cancelled(); };
    while (!is_cancelled()) {
        run.collect();
        while (next < pending.size() && run.in_flight() < bound && !is_cancelled()) run.start(*pending[next++]);
        if (next >= pending.size() && run.in_flight() == 0) return true;
        const std::size_t done_before = run.done;
        // Every query in flight has a running timer, so this wait ends at the latest when one
        // times out.
        EventPump::wait_until([&] { return run.done != done_before || is_cancelled(); }, -1);
    }
    run.abort_all();
    return false;
}

}  // namespace ondrel
