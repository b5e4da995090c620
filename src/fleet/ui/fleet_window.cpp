/*
 * Shows every site of the application folder in a sortable table and runs fleet requests over them
 * from the dialog. Rows live in a QStandardItemModel viewed through a sort proxy, and each cell
 * carries its own sort key. Rows are found again by site name in the source model, so sorting
 * never changes which row a site's updates reach. run() reloads the sites and calls
 * run_fleet_request on the window's thread, and the observer refills rows and progress as each
 * site reports a step. CANCEL only raises a flag that the run polls, and while a run is under way,
 * closing and Escape become a cancel followed by a deferred close.
 */
#include "fleet/ui/fleet_window.h"

#include <QBrush>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>

#include "fleet/fleet_report.h"
#include "fleet/ops/fleet_run.h"
#include "fleet/ops/fleet_sites.h"
#include "sites/ops/site_ops.h"

namespace ondrel::ui {
namespace {

// The proxy sorts on this role rather than on the shown text, so versions, offsets and times sort
// as numbers, and a dash keyed -1 sorts before any real value in ascending order.
constexpr int kSortRole = Qt::UserRole + 1;

const char* const kHeaders[FleetWindow::ColumnCount] = {
    "Site",        "Reachable",     "Firmware",          "Boot Loader",   "DSP",     "FIPS",
    "Card",        "Clock Offset",  "Last Retrieve",     "Last Log Download", "Test Problems",
    "Unprogrammed Changes", "Progress"};

// Every cell is read-only; a problem shows only as red text, and its sort key is unchanged.
QStandardItem* cell(const QString& text, const QVariant& sort_key, bool problem = false) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setData(sort_key, kSortRole);
    if (problem) item->setData(QBrush(Qt::red), Qt::ForegroundRole);
    return item;
}

QString text_of(const std::string& s) { return QString::fromStdString(s); }

// Packed versions are unsigned 32-bit, so the key -1 for an unreachable unit or a missing card
// sorts below every real version.
QStandardItem* version_cell(const FleetSiteStatus& s, std::uint32_t packed, bool present = true) {
    if (!s.reachable || !present) return cell("-", qlonglong(-1));
    return cell(text_of(fleet_version_text(packed)), qlonglong(packed));
}

QStandardItem* time_cell(const std::optional<std::int64_t>& t) {
    return cell(text_of(fleet_time_text(t)), qlonglong(t ? *t : -1));
}

}  // namespace

FleetWindow::FleetWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName("FleetWindow");
    setWindowTitle(kFleetTitle);
    resize(1200, 500);

    model_ = new QStandardItemModel(0, ColumnCount, this);
    for (int c = 0; c < ColumnCount; ++c) model_->setHeaderData(c, Qt::Horizontal, kHeaders[c]);
    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(model_);
    sorted_->setSortRole(kSortRole);
    table_ = new QTableView(this);
    table_->setObjectName("grid_fleet");
    table_->setModel(sorted_);
    table_->setSortingEnabled(true);
    table_->sortByColumn(ColSite, Qt::AscendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);

    summary_ = new QLabel(this);
    summary_->setObjectName("lbl_fleet_summary");
    auto make_button = [this](const char* name, const char* text, const QString& tip) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setToolTip(tip);
        // With auto-default off, pressing Enter in the dialog does not press a button and start a
        // run.
        b->setAutoDefault(false);
        return b;
    };
    refresh_ = make_button("btn_fleet_refresh", "Refresh", "Ask Every Unit Reached over Ethernet for Its Status Again");
    back_up_ = make_button("btn_fleet_back_up", "Back Up All",
                           "Retrieve Every Unit's Configuration and Download Its New Log Records");
    set_clocks_ = make_button("btn_fleet_set_clocks", "Set Clocks",
                              QString("Set the Clock of Every Unit More Than %1 s Off to This Computer's Time")
                                  .arg(FleetRequest{}.max_offset_s));
    cancel_ = make_button("btn_fleet_cancel", "CANCEL", "Stop the Run, the Sites in Progress Too");
    connect(refresh_, &QPushButton::clicked, this, [this] { run(FleetAction::Status); });
    connect(back_up_, &QPushButton::clicked, this, [this] { run(FleetAction::Backup); });
    connect(set_clocks_, &QPushButton::clicked, this, [this] { run(FleetAction::SetTime); });
    // Clicks are handled while run() waits in the event loop; this only sets the flag the run's
    // observer returns.
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelled_ = true; });

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {refresh_, back_up_, set_clocks_}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addWidget(summary_);
    layout->addLayout(buttons);

    load_sites();
    set_buttons();
}

void FleetWindow::load_sites() {
    std::string why;
    auto sites = load_fleet_sites(QString::fromStdString(ctx_.folders.app_folder), {}, why);
    // When loading fails the table is left empty and the summary shows the reason.
    sites_ = sites ? std::move(*sites) : std::vector<FleetSiteStatus>{};
    if (!sites) summary_->setText(text_of(why));
    model_->setRowCount(0);
    for (const FleetSiteStatus& s : sites_) {
        // The sort key is the lower-cased name, so the Site column sorts without regard to case
        // while row_of still matches the exact text.
        model_->appendRow(cell(text_of(s.site), text_of(s.site).toLower()));
        fill_row(s);
        const bool tcp = s.link.transport == LinkKind::Tcp;
        set_progress(s.site, tcp ? "" : "not contacted", false);
    }
    table_->resizeColumnsToContents();
}

// Searches the source model, not the proxy, so the row number does not depend on the current sort;
// -1 when the site has no row.
int FleetWindow::row_of(const std::string& site) const {
    for (int r = 0; r < model_->rowCount(); ++r)
        if (model_->item(r, ColSite)->text() == text_of(site)) return r;
    return -1;
}

void FleetWindow::fill_row(const FleetSiteStatus& s) {
    const int row = row_of(s.site);
    if (row < 0) return;
    QString reach;
    // The reach keys are 0 for reachable, 1 for another transport, 2 for not yet contacted and 3
    // for unreachable, so ascending order lists reachable units first and failures last.
    int reach_key = 0;
    bool unreachable = false;
    if (s.link.transport != LinkKind::Tcp) {
        reach = text_of(transport_name(s.link.transport)) + ", not contacted";
        reach_key = 1;
    } else if (!s.contacted) {
        reach = "-";
        reach_key = 2;
    } else if (s.reachable) {
        reach = "yes";
    } else {
        reach = "no: " + text_of(s.reason);
        reach_key = 3;
        unreachable = true;
    }
    model_->setItem(row, ColReachable, cell(reach, reach_key, unreachable));
    model_->setItem(row, ColFirmware, version_cell(s, s.versions.firmware));
    model_->setItem(row, ColBoot, version_cell(s, s.versions.boot));
    model_->setItem(row, ColDsp, version_cell(s, s.versions.dsp));
    model_->setItem(row, ColFips, version_cell(s, s.versions.fips));
    model_->setItem(row, ColCard, version_cell(s, s.versions.card, s.versions.has_card));
    if (s.reachable && s.clock_known) {
        // The clock is red beyond the default tolerance. For example, an offset of 7 with an empty
        // time zone reads "+7 s" and one of -3 reads "-3 s", with the trailing space trimmed.
        const bool off = std::llabs(s.clock_offset_s) > FleetRequest{}.max_offset_s;
        const QString text = QString("%1%2 s %3")
                                 .arg(QString(s.clock_offset_s > 0 ? "+" : ""))
                                 .arg(s.clock_offset_s)
                                 .arg(text_of(s.time_zone))
                                 .trimmed();
        model_->setItem(row, ColClock, cell(text, qlonglong(s.clock_offset_s), off));
    } else {
        model_->setItem(row, ColClock, cell("-", qlonglong(0)));
    }
    model_->setItem(row, ColRetrieved, time_cell(s.config_retrieved));
    model_->setItem(row, ColLogDownloaded, time_cell(s.log_downloaded));
    // A log with no report shows a dash keyed -1; any problem count above zero is red.
    if (s.test_problems)
        model_->setItem(row, ColTestProblems, cell(QString::number(*s.test_problems), *s.test_problems, *s.test_problems > 0));
    else
        model_->setItem(row, ColTestProblems, cell("-", -1));
    model_->setItem(row, ColUnprogrammed,
                    cell(s.changes_pending ? "yes" : "no", int(s.changes_pending), s.changes_pending));
}

void FleetWindow::set_progress(const std::string& site, const QString& text, bool failed) {
    const int row = row_of(site);
    if (row >= 0) model_->setItem(row, ColProgress, cell(text, text, failed));
}

void FleetWindow::set_buttons() {
    for (QPushButton* b : {refresh_, back_up_, set_clocks_}) b->setEnabled(!running_);
    cancel_->setEnabled(running_);
}

void FleetWindow::run(FleetAction action) {
    // Guards against a second run starting while this one waits in the event loop; the disabled
    // buttons alone do not cover direct calls such as the one install_fleet_window queues.
    if (running_) return;
    running_ = true;
    cancelled_ = false;
    set_buttons();
    // A run starts from the folder as it is now (sites added or removed since the window opened).
    load_sites();
    FleetRequest request;
    request.action = action;
    request.jobs = jobs_;
    for (const FleetSiteStatus& s : sites_)
        if (s.link.transport == LinkKind::Tcp) set_progress(s.site, "waiting", false);
    summary_->setText(action == FleetAction::Status   ? "Asking the units…"
                      : action == FleetAction::Backup ? "Backing up the units…"
                                                      : "Setting the clocks…");

    FleetObserver observer;
    observer.cancelled = [this] { return cancelled_; };
    observer.on_step = [this, action](const FleetSiteStatus& s, FleetStep step) {
        switch (step) {
            case FleetStep::Querying: set_progress(s.site, "querying", false); break;
            // After its query a reachable site waits for the action, unless the request was
            // Status, in which case it is done.
            case FleetStep::Queried:
                fill_row(s);
                if (!s.reachable) set_progress(s.site, "failed", true);
                else set_progress(s.site, action == FleetAction::Status ? "done" : "waiting", false);
                break;
            case FleetStep::Acting:
                set_progress(s.site, action == FleetAction::Backup ? "backing up" : "setting clock", false);
                break;
            case FleetStep::Acted:
                fill_row(s);
                set_progress(s.site,
                             s.action_cancelled ? "cancelled"
                             : s.action_failed  ? "failed: " + text_of(s.action)
                                                : "done",
                             s.action_failed);
                break;
        }
    };
    const bool completed =
        run_fleet_request(QString::fromStdString(ctx_.folders.app_folder), request, sites_, observer, limits_);

    int failed = 0;
    bool current_site_backed_up = false;
    for (const FleetSiteStatus& s : sites_) {
        const int row = row_of(s.site);
        const QString progress = row >= 0 ? model_->item(row, ColProgress)->text() : QString();
        // Sites the run never acted on are still waiting or querying: a set-time site within
        // tolerance, or any site not started before a cancel. They are settled here as done or
        // cancelled.
        if (progress == "waiting" || progress == "querying")
            set_progress(s.site, completed ? "done" : "cancelled", false);
        // Only a completed run refills every row from the final statuses.
        if (completed) fill_row(s);
        if (site_failed(s)) ++failed;
        // A cancelled backup of the current site counts too, because its action text is set and
        // action_failed stays false, and it may have written the site's files.
        if (action == FleetAction::Backup && s.site == ctx_.state.site_name && !s.action.empty() && !s.action_failed)
            current_site_backed_up = true;
    }
    if (action != FleetAction::Status) {
        // The run leaves the folder's selected site as it was; the application's own is read again from its
        // file when the backup rewrote it.
        if (current_site_backed_up) switch_site(ctx_, ctx_.state.site_name);
        else update_root_config_file(ctx_);
    }
    summary_->setText(!completed     ? "Cancelled."
                      : failed == 0 ? QString("%1 sites, none failed.").arg(sites_.size())
                                    : QString("%1 sites, %2 failed.").arg(sites_.size()).arg(failed));
    running_ = false;
    set_buttons();
    // The close is queued rather than called here, so it happens only after run() has returned to
    // the event loop.
    if (close_when_done_) QTimer::singleShot(0, this, &QDialog::close);
}

// Closing while a run waits in the event loop would delete the window under it: the run is cancelled and
// the window closes when it has stopped.
void FleetWindow::closeEvent(QCloseEvent* event) {
    if (!running_) return QDialog::closeEvent(event);
    cancelled_ = true;
    close_when_done_ = true;
    // Ignoring the event keeps the window open until the run has stopped; the queued close at the
    // end of run() then closes it.
    event->ignore();
}

void FleetWindow::reject() {
    // Escape arrives here rather than in closeEvent; while a run is under way the dialog stays
    // open and closes once the run ends.
    if (!running_) return QDialog::reject();
    cancelled_ = true;
    close_when_done_ = true;
}

void install_fleet_window(AppContext& ctx, QWidget* parent) {
    // The window is wired before the pages declare the Utilities buttons; declaring is idempotent.
    ctx.vm.declare({"btn_fleet"});
    // Each click opens a new window that deletes itself when closed; open() returns at once, so
    // the window shows before the queued Status run begins.
    QObject::connect(&ctx.c("btn_fleet"), &Component::clicked, parent, [&ctx, parent] {
        auto* view = new FleetWindow(ctx, parent);
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->open();
        // The units are asked once the window shows.
        QTimer::singleShot(0, view, [view] { view->run(FleetAction::Status); });
    });
}

}  // namespace ondrel::ui
