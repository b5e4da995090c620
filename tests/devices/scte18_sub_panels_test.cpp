// The panels a SCTE-18 recipient opens over its own: descriptors (four slots, Vecima alone, custom
// hexadecimal text, the in-band and NDS exception channels), the J-STD-042 exceptions and the
// locations, each driven through the view model as the operator drives it, down to the stored block.
#include <gtest/gtest.h>

#include "pages/ops/device_editors.h"
#include "pages/ops/device_scte18_descriptors.h"
#include "pages/ops/device_scte18_panels.h"
#include "pages/pages_fixture.h"

namespace ondrel {
namespace {

using testing::PagesFixture;

enum Type { kNone = 0, kCustom = 1, kInBand = 2, kNds = 3, kVecima = 4 };

class Scte18SubPanels : public ::testing::Test {
protected:
    PagesFixture f;

    // The next panel that shows gets this action.
    void then(std::function<void()> act) {
        f.op.on_panel.push_back([act = std::move(act)](const QString&) { act(); });
    }
    void choose(const char* combo, int index) {
        f.c(combo).setItemIndex(index);
        emit f.c(combo).edited();
    }
    // Adds a recipient at 10.1.1.1; `inside` runs on its panel before it is accepted, and queues the
    // actions of the panels it opens.
    void add_recipient(std::function<void()> inside, const QString& ip = "10.1.1.1") {
        then([this, inside, ip] {
            f.c("edit_scte18_ip").setText(ip);
            inside();
            f.c("btn_scte18_accept").click();
        });
        f.c("btn_add_scte18").click();
    }
    // Opens the descriptor panel on the chosen entry of `combo_scte18_descriptor` (0: "Add Descriptor").
    void edit_descriptor(int entry, std::function<void()> on_panel) {
        then(std::move(on_panel));
        choose("combo_scte18_descriptor", entry);
        f.c("btn_scte18_descriptors").click();
    }
    void custom(int entry, const QString& text) {
        edit_descriptor(entry, [this, text] {
            choose("combo_scte18_descriptor_type", kCustom);
            f.c("edit_scte18_custom_descriptor").setText(text);
            f.c("btn_scte18_descriptor_ok").click();
        });
    }
    int said(const std::string& text) { return said(QString::fromStdString(text)); }
    int said(const QString& text) {
        int n = 0;
        for (const auto& m : f.op.messages) n += m.text == text ? 1 : 0;
        return n;
    }
    const Scte18Recipient& stored(const char* ip = "10.1.1.1") {
        const int i = f.cfg().scte18.find_recipient(*ip_from_text(ip), Scte18Recipient::kDefaultPort);
        EXPECT_GE(i, 0) << "no recipient " << ip;
        return f.cfg().scte18.recipients[static_cast<std::size_t>(std::max(i, 0))];
    }
    Bytes payload(const Scte18Descriptor& d) { return Bytes(d.payload().begin(), d.payload().end()); }
};

TEST_F(Scte18SubPanels, CustomDescriptorTextFromThePanel) {
    struct Case {
        const char* text;
        bool refused;  // the "*" message, the panel stays open with the marked text
        Bytes bytes;   // empty: no descriptor stored
    };
    const Case cases[] = {{"1G", true, {}}, {"1F", false, {}}, {"1F2A", false, {0x1F, 0x2A}}};
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        f.op.messages.clear();
        const std::string ip = "10.1.1." + std::to_string(++n);
        add_recipient([&] {
            edit_descriptor(0, [&] {
                choose("combo_scte18_descriptor_type", kCustom);
                EXPECT_TRUE(f.c("pnl_scte18_custom").visible());
                EXPECT_FALSE(f.c("panel_scte18_config").visible()) << "one panel at a time";
                f.c("edit_scte18_custom_descriptor").setText(k.text);
                if (k.refused)
                    then([&] {
                        EXPECT_EQ(f.c("edit_scte18_custom_descriptor").text(), "1*");
                        f.c("btn_scte18_descriptor_cancel").click();
                    });
                f.c("btn_scte18_descriptor_ok").click();
            });
            EXPECT_TRUE(f.c("panel_scte18_config").visible()) << "the recipient panel comes back";
        }, QString::fromStdString(ip));
        EXPECT_EQ(said(kCustomDescriptorErrors), k.refused ? 1 : 0);
        const Scte18Recipient& r = stored(ip.c_str());
        EXPECT_EQ(r.descriptor_count, k.bytes.empty() ? 0 : 1);
        if (!k.bytes.empty()) {
            EXPECT_EQ(r.descriptors[0].kind(), Scte18Descriptor::kCustom);
            EXPECT_EQ(payload(r.descriptors[0]), k.bytes);
        }
    }
}

TEST_F(Scte18SubPanels, VecimaStandsAloneInTheFirstSlot) {
    add_recipient([&] {
        edit_descriptor(0, [&] {
            choose("combo_scte18_descriptor_type", kVecima);
            f.c("edit_vecima_igmp_v2").setText("239.1.1.1");
            f.c("spin_vecima_audio_pid").setPosition(300);
            f.c("spin_vecima_eas_chan_port").setPosition(5000);
            f.c("spin_vecima_gige_port").setPosition(2);
            f.c("spin_vecima_program_num").setPosition(7);
            f.c("btn_scte18_descriptor_ok").click();
        });
        EXPECT_EQ(f.c("combo_scte18_descriptor").lines(), (QStringList{"Add Descriptor", "Descriptor 1 (Vecima)"}));
        // A second descriptor is refused before any panel opens.
        choose("combo_scte18_descriptor", 0);
        f.c("btn_scte18_descriptors").click();
    });
    EXPECT_EQ(said(kDescriptorsVecimaAlone), 1);
    ASSERT_TRUE(stored().descriptors[0].is_vecima());
    EXPECT_TRUE(stored().flags & Scte18Recipient::kFlagVecima);
    const Scte18Descriptor::Vecima v = stored().descriptors[0].vecima_fields();
    EXPECT_EQ(v.igmp2, *ip_from_text("239.1.1.1"));
    EXPECT_EQ(v.igmp3, 0u);
    EXPECT_EQ(v.pid, 300);
    EXPECT_EQ(v.udp_port, 5000);
    EXPECT_EQ(v.gige_port, 2);
    EXPECT_EQ(v.program, 7);

    // With a custom descriptor in slot 0, Vecima cannot be chosen for the next slot.
    f.c("list_scte18").setItemIndex(0);
    then([&] {
        edit_descriptor(1, [&] {  // slot 0 becomes custom
            choose("combo_scte18_descriptor_type", kCustom);
            f.c("edit_scte18_custom_descriptor").setText("ABCD");
            f.c("btn_scte18_descriptor_ok").click();
        });
        edit_descriptor(0, [&] {
            choose("combo_scte18_descriptor_type", kVecima);
            EXPECT_EQ(f.c("combo_scte18_descriptor_type").itemIndex(), kNone);
            EXPECT_FALSE(f.c("pnl_scte18_vecima").visible());
            f.c("btn_scte18_descriptor_cancel").click();
        });
        f.c("btn_scte18_accept").click();
    });
    f.c("btn_edit_scte18").click();
    EXPECT_EQ(said(kVecimaNotSelectable), 1);
    EXPECT_EQ(stored().descriptor_count, 1);
    EXPECT_EQ(stored().descriptors[0].kind(), Scte18Descriptor::kCustom);
    EXPECT_FALSE(stored().flags & Scte18Recipient::kFlagVecima);
}

TEST_F(Scte18SubPanels, FourSlotsAndNoneFreesOne) {
    add_recipient([&] {
        for (const char* text : {"0101", "0202", "0303", "0404"}) custom(0, text);
        // A fifth is refused before any panel opens.
        choose("combo_scte18_descriptor", 0);
        f.c("btn_scte18_descriptors").click();
        // "None" on the second one empties its slot, and the next one added takes that slot.
        edit_descriptor(2, [&] {
            EXPECT_EQ(f.c("label_scte18_descriptor_slot").caption(), "Descriptor 2");
            EXPECT_EQ(f.c("edit_scte18_custom_descriptor").text(), "0202");
            choose("combo_scte18_descriptor_type", kNone);
            f.c("btn_scte18_descriptor_ok").click();
        });
        EXPECT_EQ(f.c("combo_scte18_descriptor").lines().size(), 4);
        custom(0, "0505");
    });
    EXPECT_EQ(said(kDescriptorsCountReached), 1);
    ASSERT_EQ(stored().descriptor_count, 4);
    const Bytes firsts[] = {{0x01, 0x01}, {0x05, 0x05}, {0x03, 0x03}, {0x04, 0x04}};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(payload(stored().descriptors[i]), firsts[i]) << "slot " << i;
}

TEST_F(Scte18SubPanels, DescriptorExceptionChannelsStopAtTheirLimits) {
    struct Case {
        Type type;
        const char *add, *list, *first_line;
        std::size_t limit;
        std::uint16_t kind;
    };
    const Case cases[] = {
        {kInBand, "btn_add_inband_exception", "list_inband_exceptions", "RF Channel 12, Program Number 34", 64,
         Scte18Descriptor::kInBand},
        {kNds, "btn_add_nds_exception", "list_nds_exceptions", "Network 12, Transport 34, Service 56", 39,
         Scte18Descriptor::kNds},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.list);
        f.op.messages.clear();
        f.c("list_scte18").setItemIndex(0);
        const bool adding = f.cfg().scte18.count == 0;
        then([&] {
            if (adding) f.c("edit_scte18_ip").setText("10.1.1.1");
            edit_descriptor(adding ? 0 : 1, [&] {
                choose("combo_scte18_descriptor_type", k.type);
                const bool in_band = k.type == kInBand;
                f.c(in_band ? "spin_inband_exception_chan" : "spin_nds_exception_network").setPosition(12);
                f.c(in_band ? "spin_inband_exception_program" : "spin_nds_exception_transport").setPosition(34);
                if (!in_band) f.c("spin_nds_exception_service").setPosition(56);
                for (std::size_t i = 0; i <= k.limit; ++i) f.c(k.add).click();
                EXPECT_EQ(f.c(k.list).lines().size(), static_cast<qsizetype>(k.limit));
                EXPECT_EQ(f.c(k.list).line(0), k.first_line);
                f.c("btn_scte18_descriptor_ok").click();
            });
            f.c("btn_scte18_accept").click();
        });
        f.c(adding ? "btn_add_scte18" : "btn_edit_scte18").click();
        EXPECT_EQ(said(kExceptionLimitMessage), 1);
        const Scte18Descriptor& d = stored().descriptors[0];
        EXPECT_EQ(d.kind(), k.kind);
        const std::size_t count =
            k.type == kInBand ? d.raw[Scte18Descriptor::kInBandCountAt] : d.u16(Scte18Descriptor::kNdsCountAt);
        EXPECT_EQ(count, k.limit);
    }
}

TEST_F(Scte18SubPanels, JStd042ExceptionsAddUpdateDeleteAndTheirLimit) {
    add_recipient([&] {
        then([&] {
            // The in-band reference names 10-bit channels; out-of-band a 16-bit source ID.
            EXPECT_EQ(f.c("spin_exception_major").max(), 1023);
            f.c("spin_exception_major").setPosition(5);
            f.c("spin_exception_minor").setPosition(7);
            f.c("btn_add_exception").click();
            f.c("cb_exception_inband").setChecked(false);
            emit f.c("cb_exception_inband").edited();
            EXPECT_EQ(f.c("spin_exception_major").max(), 65535);
            f.c("spin_exception_major").setPosition(30000);
            f.c("btn_add_exception").click();
            EXPECT_EQ(f.c("list_selected_exceptions").lines(),
                      (QStringList{"In-band, Major Channel 5, Minor Channel 7", "Out-of-band, Source ID 30000"}));
            f.c("list_selected_exceptions").setItemIndex(-1);
            f.c("btn_update_exception").click();  // nothing chosen
            f.c("list_selected_exceptions").setItemIndex(0);
            EXPECT_TRUE(f.c("cb_exception_inband").checked()) << "choosing an entry shows its values";
            f.c("spin_exception_minor").setPosition(8);
            f.c("btn_update_exception").click();
            for (int i = 0; i < 50; ++i) f.c("btn_add_exception").click();
            EXPECT_EQ(f.c("list_selected_exceptions").lines().size(), 48);
            f.c("list_selected_exceptions").setItemIndex(47);
            f.c("btn_delete_exception").click();
            f.c("btn_exception_ok").click();
        });
        f.c("btn_scte18_exceptions").click();
    });
    EXPECT_EQ(said(kExceptionUpdateMessage), 1);
    EXPECT_EQ(said(kExceptionLimitMessage), 4);  // 52 adds into 48 places
    EXPECT_EQ(stored().exception_count, 47);
    EXPECT_EQ(stored().exceptions[0], (Scte18Exception{Scte18Exception::kInBand, 5, 8}));
    EXPECT_EQ(stored().exceptions[1], (Scte18Exception{Scte18Exception::kOutOfBand, 30000, 0}));
    EXPECT_EQ(f.c("list_scte18").line(0).section('\t', 11, 11).contains("47 exceptions"), true);
}

TEST_F(Scte18SubPanels, LocationsAreTickedOrTheRecipientIsRefused) {
    for (std::uint32_t code : {1001u, 1003u}) {
        CountyEntry e;
        e.code = code;
        ASSERT_GE(f.cfg().counties.put_entry(e), 0);
    }
    auto pick = [this](QList<int> ticks) {
        then([this, ticks] {
            EXPECT_TRUE(f.c("panel_fips_selection").visible());
            f.c("cb_all_fips").setChecked(false);
            emit f.c("cb_all_fips").edited();
            EXPECT_TRUE(f.c("list_scte18_fips").enabled());
            f.c("list_scte18_fips").setSelected(ticks);
            emit f.c("list_scte18_fips").edited();
            f.c("btn_accept_fips").click();
        });
        f.c("btn_scte18_fips").click();
    };
    then([&] {
        f.c("edit_scte18_ip").setText("10.1.1.1");
        pick({});
        then([&] {  // the recipient panel again, after the refusal
            pick({1, 0});
            f.c("btn_scte18_accept").click();
        });
        f.c("btn_scte18_accept").click();
    });
    f.c("btn_add_scte18").click();
    EXPECT_EQ(said(kScte18InvalidMessage), 1);
    EXPECT_EQ(stored().location_count, 2);
    EXPECT_EQ(stored().locations[0], 1001u);
    EXPECT_EQ(stored().locations[1], 1003u);
}

TEST_F(Scte18SubPanels, TheBlockKeepsDescriptorsWithinItsFiveHundredAndTwelveBytes) {
    const QString bytes255 = QString("AB").repeated(255);
    add_recipient([&] {
        custom(0, bytes255);
        custom(0, bytes255);
        EXPECT_EQ(f.c("combo_scte18_descriptor").lines().size(), 3) << "the editor takes both";
    });
    EXPECT_EQ(stored().descriptor_count, 1);
    EXPECT_LE(descriptors_total(stored().descriptors), Scte18Block::kMaxDescriptorBytes);
    EXPECT_EQ(f.op.messages.size(), 1u) << "the operator is told the second did not fit";
}

TEST_F(Scte18SubPanels, CancellingTheRecipientDropsWhatItsPanelsChanged) {
    then([&] {
        f.c("edit_scte18_ip").setText("10.1.1.1");
        custom(0, "1F2A");
        f.c("btn_scte18_cancel").click();
    });
    f.c("btn_add_scte18").click();
    EXPECT_EQ(f.cfg().scte18.count, 0u);
    EXPECT_TRUE(f.marked().empty());
}

}  // namespace
}  // namespace ondrel
