// The Fleet window of the Utilities page: every site of the folder with its unit's status (reachable or
// why not, versions, clock offset, last retrieve and log download, test-report problems, changes not
// yet programmed into the unit), sortable, problems in red, and Refresh, Back Up All and Set Clocks
// over the whole fleet with each row's progress and a CANCEL that stops the sites under way too. It
// runs the same fleet request as `ondrel-cli fleet`.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "core/ops/app_context.h"
#include "fleet/fleet_site.h"
#include "fleet/ops/fleet_query.h"

class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace ondrel::ui {

class FleetWindow : public QDialog {
    Q_OBJECT
public:
    enum Column {
        ColSite, ColReachable, ColFirmware, ColBoot, ColDsp, ColFips, ColCard, ColClock, ColRetrieved,
        ColLogDownloaded, ColTestProblems, ColUnprogrammed, ColProgress, ColumnCount
    };

    FleetWindow(AppContext& ctx, QWidget* parent = nullptr);

    QTableView* table() const { return table_; }
    QStandardItemModel* model() const { return model_; }
    bool running() const { return running_; }
    // Time limits of the units' version queries (the tests shorten them).
    void set_query_limits(const FleetQueryLimits& limits) { limits_ = limits; }
    // Units contacted and acted on at once (the command line's --jobs).
    void set_jobs(int jobs) { jobs_ = jobs; }

    // Refresh, Back Up All and Set Clocks: the run over every site of the folder.
    void run(FleetAction action);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void load_sites();
    void fill_row(const FleetSiteStatus& s);
    void set_progress(const std::string& site, const QString& text, bool failed);
    int row_of(const std::string& site) const;
    void set_buttons();

    AppContext& ctx_;
    std::vector<FleetSiteStatus> sites_;
    FleetQueryLimits limits_;
    int jobs_ = FleetRequest{}.jobs;
    QStandardItemModel* model_ = nullptr;
    QSortFilterProxyModel* sorted_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* back_up_ = nullptr;
    QPushButton* set_clocks_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool running_ = false;
    bool cancelled_ = false;
    bool close_when_done_ = false;
};

// Makes "Fleet" on the Utilities page open the Fleet window of the application folder.
void install_fleet_window(AppContext& ctx, QWidget* parent);

inline constexpr const char* kFleetTitle = "Fleet";

}  // namespace ondrel::ui
