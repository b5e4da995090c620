// The encoder utility through the real widgets: the operator composes a weekly test for one county,
// sends it, sees the unit air it, and aborts it.
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>

#include "alerts/ops/encoder_ops.h"
#include "encoder_handlers.h"
#include "window_fixture.h"

namespace ondrel {
namespace {

// Each test starts from a window whose encoder controls are bound and whose site has three
// counties; these are what the encoder's county list offers.
class EncoderPanel : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        bind_encoder_controls(ctx());
        // The second field is the code divided by 1000, so 18097 gives 18.
        for (std::uint32_t code : {18097u, 18057u, 18011u})
            ctx().cfg().counties.put_entry(CountyEntry{code, static_cast<std::uint16_t>(code / 1000), 0, {}});
    }
};

TEST_F(EncoderPanel, ComposeSendAndAbortAnAlert) {
    tcp_unit();
    c("edit_comm_ip").setText("127.0.0.1");
    c("spin_comm_tcp_port").setPosition(tcp_port);
    c("edit_comm_password").setText("1234");
    click_page("tab_utilities");
    ASSERT_TRUE(widget("btnEncoder")->isVisible()) << "the Encoder button shows on the Utilities page";
    click("btnEncoder");
    ASSERT_TRUE(widget("pnlEncoder")->isVisible()) << "the encoder panel opens";

    auto* counties = widget<QListWidget>("cblist_encode_fips");
    const auto marion = counties->findItems("Marion", Qt::MatchStartsWith);
    QStringList offered;
    for (int i = 0; i < counties->count(); ++i) offered << counties->item(i)->text();
    ASSERT_EQ(marion.size(), 1) << "Marion, IN is offered from the site's counties: " << offered.join(" | ").toStdString() << " / component: " << c("cblist_encode_fips").lines().join(" | ").toStdString() << " / counties " << ctx().cfg().counties.count();
    counties->scrollToItem(marion[0]);
    const QRect box = counties->visualItemRect(marion[0]);
    // The click lands 8 pixels in from the row's left edge, at the check box rather than the text,
    // so one click ticks Marion.
    QTest::mouseClick(counties->viewport(), Qt::LeftButton, {}, QPoint(box.left() + 8, box.center().y()));
    ASSERT_EQ(marion[0]->checkState(), Qt::Checked);

    auto* header = widget<QPlainTextEdit>("mmoEncHdr");
    // The header is built from the ticked county: event RWT, location 018097 and duration +0015.
    EXPECT_EQ(header->toPlainText(), "RWT-018097+0015-") << "the weekly test for 15 minutes by default";
    EXPECT_TRUE(widget<QPlainTextEdit>("mmoEncReading")->toPlainText().contains("Required Weekly Test"))
        << "the operator reads what will be broadcast before sending";

    // btnEncUp sends the composed alert; airing_alert then reads back what the unit is
    // broadcasting, or null.
    click("btnEncUp");
    const sim::SimAlert* airing = sim::airing_alert(engine());
    ASSERT_NE(airing, nullptr) << "the unit airs the alert";
    EXPECT_EQ(airing->event, "RWT");
    EXPECT_EQ(airing->locations, std::vector<std::uint32_t>{18097});
    EXPECT_TRUE(window->pages()->isEnabled());

    click("btnAbort");
    EXPECT_EQ(sim::airing_alert(engine()), nullptr) << "Abort Alert stops it";
    // Every message box raised during the run counts as its own failure.
    for (const auto& m : app.op.messages)
        ADD_FAILURE() << "unexpected message " << m.title.toStdString() << ": " << m.text.toStdString();
}

}  // namespace
}  // namespace ondrel
