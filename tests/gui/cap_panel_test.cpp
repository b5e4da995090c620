// The CAP debug panel through the real widgets: "Load CAP message…" fills the fields the operator sees,
// and what the operator then types into them is what the unit gets.
#include <QLineEdit>
#include <QPlainTextEdit>

#include "alerts/ops/cap_sender.h"
#include "cap_handlers.h"
#include "window_fixture.h"

namespace ondrel {
namespace {

TEST_F(WindowTest, LoadedCapMessageAndTypedTextReachTheUnit) {
    bind_cap_panel(ctx());
    tcp_unit();
    c("edit_comm_password").setText("1234");  // the unit's password
    click_page("tab_utilities");
    click("btn_open_cap_debug");
    ASSERT_TRUE(widget("panel_cap_debug")->isVisible());
    app.op.files.push_back(QString(ONDREL_SOURCE_DIR) + "/tests/data/cap/ipaws-quebradillas-pr-rmt-audio.xml");
    click("btn_load_cap_message");
    EXPECT_EQ(widget<QLineEdit>("edit_cap_header")->text(), "ZCZC-CIV-RMT-072115+0015-1501555-CAP_TEST-");
    auto* english = widget<QPlainTextEdit>("memo_cap_text");
    EXPECT_TRUE(english->toPlainText().startsWith("This is an RMT"));
    EXPECT_EQ(widget<QLineEdit>("edit_cap_audio")->text(), "(from ipaws-quebradillas-pr-rmt-audio.xml)");
    EXPECT_TRUE(app.op.messages.empty());

    english->selectAll();
    QTest::keyClicks(english, "Typed alert text");
    auto* audio = widget<QLineEdit>("edit_cap_audio");  // no audio port here: the operator clears it
    audio->selectAll();
    QTest::keyClick(audio, Qt::Key_Backspace);
    ASSERT_TRUE(click_send_cap_msg(ctx()));
    const Bytes& record = sim::cap_store(engine()).records.at(0);
    const auto text_at = record.begin() + 24 + record[17] + get_be16(record, 18);
    EXPECT_EQ(std::string(text_at, text_at + get_be16(record, 20)), "Typed alert text");
}

}  // namespace
}  // namespace ondrel
