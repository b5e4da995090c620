// The Users page: the account grid, the account editor and the administrator rule.
#include <array>
#include <utility>

#include "core/ops/qt_text.h"
#include "pages/ops/list_editors.h"
#include "pages/ops/modal_editor.h"
#include "pages/ops/pages.h"

namespace ondrel {
namespace {

// The account panel and its accept and cancel buttons. Unlike the device panels, no fourth
// argument is given.
const EditorPanel kUserPanel{"panel_user_config", "btn_user_accept", "btn_user_cancel"};
const QString kAdministratorNotDeleted = "The Administrator Account cannot be deleted.";
using text::utf8::q;

// A list row's name and the mask of account bits it stands for.
struct Group {
    const char* name;
    std::uint16_t bits;
};
// Permissions are access-right groups, except "Onboard Menu", which is the front panel interface.
constexpr std::array<Group, 4> kRightGroups = {{{"Configuration", UserEntry::kConfiguration},
                                                {"System Tests", UserEntry::kSystemTests},
                                                {"EAS Alerts", UserEntry::kEasAlerts},
                                                {"Messaging", UserEntry::kMessaging}}};
// Listed with the permissions, but its bit lives in `interfaces`, not `rights`.
constexpr Group kOnboardMenu = {"Onboard Menu", UserEntry::kFrontPanel};
constexpr std::array<Group, 4> kInterfaces = {{{"Serial", UserEntry::kSerialPort},
                                               {"MODEM", UserEntry::kModem},
                                               {"Telephone", UserEntry::kTelephone},
                                               {"Ethernet", UserEntry::kEthernet}}};

// A group is named when any of its bits is set, in array order, with Onboard Menu last.
QStringList permission_names(const UserEntry& u) {
    QStringList names;
    for (const Group& g : kRightGroups)
        if (u.rights & g.bits) names << g.name;
    if (u.interfaces & kOnboardMenu.bits) names << kOnboardMenu.name;
    return names;
}

QStringList interface_names(const UserEntry& u) {
    QStringList names;
    for (const Group& g : kInterfaces)
        if (u.interfaces & g.bits) names << g.name;
    return names;
}

// Entry 0 is treated as the administrator. The communications password field is compared with that
// entry's password.
bool administrator_logged_in(AppContext& ctx) {
    return ctx.c("edit_comm_password").text().toStdString() == ctx.cfg().users.users[0].password;
}

// An account counts as the administrator when its name matches entry 0's name, whatever slot it is
// in.
bool is_administrator(AppContext& ctx, const UserEntry& u) { return u.name == ctx.cfg().users.users[0].name; }

// The slot of the selected grid row, or -1.
int selected_user(AppContext& ctx) {
    int row = selected_row(ctx, "grid_users");
    if (row < 0) return -1;
    bool ok = false;
    // Column 0 holds the account number written by `fill_users_grid`. A cell that does not read as
    // a number leaves `ok` false and gives -1.
    unsigned number = grid_cell(ctx, "grid_users", row, 0).toUInt(&ok);
    const auto& users = ctx.cfg().users.users;
    for (std::size_t i = 0; ok && i < users.size(); ++i)
        if (users[i].complete() && users[i].number == number) return static_cast<int>(i);
    return -1;
}

// The counties an account may be given: the Counties page's entries.
std::vector<std::uint32_t> county_choices(AppContext& ctx) {
    // Empty county entries are skipped. A row of the counties list is an index into this vector,
    // so `show_account` and `take_account` must both build it the same way.
    std::vector<std::uint32_t> codes;
    for (const CountyEntry& e : ctx.cfg().counties.entries)
        if (!e.empty()) codes.push_back(e.code);
    return codes;
}

void show_account(AppContext& ctx, const UserEntry& u) {
    // Pin and password are shown unmasked only when the administrator's password is entered and
    // the box is ticked.
    bool reveal = administrator_logged_in(ctx) && ctx.c("cb_view_user_pw").checked();
    ctx.c("edit_user_name").setText(q(u.name));
    ctx.c("edit_user_pin").setText(q(u.pin));
    ctx.c("edit_user_password").setText(q(u.password));
    ctx.c("edit_user_pin").setProperty("Masked", !reveal);
    ctx.c("edit_user_password").setProperty("Masked", !reveal);

    // Rows 0..3 are the right groups, and row 4 (`kRightGroups.size()`) is Onboard Menu. This
    // follows the order in which `wire_users_editor` fills the list.
    QList<int> permissions;
    for (std::size_t i = 0; i < kRightGroups.size(); ++i)
        if (u.rights & kRightGroups[i].bits) permissions << static_cast<int>(i);
    if (u.interfaces & kOnboardMenu.bits) permissions << static_cast<int>(kRightGroups.size());
    ctx.c("list_user_permissions").setSelected(permissions);

    QList<int> interfaces;
    for (std::size_t i = 0; i < kInterfaces.size(); ++i)
        if (u.interfaces & kInterfaces[i].bits) interfaces << static_cast<int>(i);
    ctx.c("list_user_interfaces").setSelected(interfaces);

    QStringList county_names;
    QList<int> counties;
    auto choices = county_choices(ctx);
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // Each row's text is the location text of that one county code.
        county_names << q(ctx.cfg().counties.locations_text(std::span(&choices[i], 1)));
        // A county the account holds that is not among the choices is not selected. On accept,
        // `take_account` does not keep it.
        for (std::uint32_t c : u.counties)
            if (c == choices[i]) counties << static_cast<int>(i);
    }
    ctx.c("list_user_counties").setLines(county_names);
    ctx.c("list_user_counties").setSelected(counties);
}

// Reads the editor into `u`; false when the account is not acceptable.
bool take_account(AppContext& ctx, UserEntry& u, int slot) {
    const UsersBlock& block = ctx.cfg().users;
    std::string name = ctx.c("edit_user_name").text().toStdString();
    std::string pin = ctx.c("edit_user_pin").text().toStdString();
    std::string password = ctx.c("edit_user_password").text().toStdString();
    // A refused character is refused, not cut away silently.
    if (cut_user_text(name) != name || cut_user_pin(pin) != pin || cut_user_text(password) != password) return false;
    // The pin must be at least the larger of `kMinLength` and the block's minimum. With a minimum
    // of 6, for example, a 5-character pin is refused.
    if (name.size() < UserEntry::kMinLength || pin.size() < std::max<std::size_t>(UserEntry::kMinLength, block.min_pin_length) ||
        password.size() < std::max<std::size_t>(UserEntry::kMinLength, block.min_password_length))
        return false;
    // A new account (slot -1) is checked with number 0. A non-negative result from `check_user`
    // refuses it.
    std::uint32_t number = slot >= 0 ? block.users[static_cast<std::size_t>(slot)].number : 0;
    if (block.check_user(number, name, pin, slot, password) >= 0) return false;

    QList<int> picked_counties = ctx.c("list_user_counties").selected();
    auto choices = county_choices(ctx);
    // The account's county array bounds how many may be picked. Refusing here, before the writes
    // that follow, leaves `u` untouched on every refusal.
    if (picked_counties.size() > static_cast<int>(u.counties.size())) return false;

    u.name = name;
    u.pin = pin;
    u.password = password;
    QList<int> permissions = ctx.c("list_user_permissions").selected();
    // Example with group mask 0x0F and rights 0x03: a ticked row keeps 0x03, and an unticked row
    // clears it to 0. A ticked row with none of the bits gets 0x0F.
    for (std::size_t i = 0; i < kRightGroups.size(); ++i) {
        bool on = permissions.contains(static_cast<int>(i));
        // A granted group keeps the finer rights it had; a newly granted one gets them all.
        if (!on) u.rights = static_cast<std::uint16_t>(u.rights & ~kRightGroups[i].bits);
        else if (!(u.rights & kRightGroups[i].bits)) u.rights = static_cast<std::uint16_t>(u.rights | kRightGroups[i].bits);
    }
    auto set_interface = [&u](std::uint16_t bits, bool on) {
        u.interfaces = static_cast<std::uint16_t>(on ? (u.interfaces | bits) : (u.interfaces & ~bits));
    };
    // Row 4 of the permissions list drives the front-panel interface bit.
    set_interface(kOnboardMenu.bits, permissions.contains(static_cast<int>(kRightGroups.size())));
    QList<int> interfaces = ctx.c("list_user_interfaces").selected();
    for (std::size_t i = 0; i < kInterfaces.size(); ++i) set_interface(kInterfaces[i].bits, interfaces.contains(static_cast<int>(i)));
    // The array is cleared and refilled from the start. Indices outside the choices are skipped,
    // so `n` never passes the number picked, which was already bounded by the array size.
    u.counties.fill(0);
    std::size_t n = 0;
    for (int i : picked_counties)
        if (i >= 0 && i < static_cast<int>(choices.size())) u.counties[n++] = choices[static_cast<std::size_t>(i)];
    return true;
}

// Runs the editor over a copy of the account; true with the edited copy when accepted.
bool edit_account(AppContext& ctx, UserEntry& u, int slot) {
    EditorSession session(ctx, kUserPanel);
    show_account(ctx, u);
    // An account with no rights, or reachable through no interface, cannot do anything on the unit: the
    // operator is asked before it is kept.
    auto confirm = [&] {
        // An account with both rights and interfaces is kept without asking. With no operator, an
        // account without them is kept too.
        if ((u.rights != 0 && u.interfaces != 0) || !ctx.op) return true;
        return ctx.op->ask_yes_no(kUserCannotActQuestion, kUserCannotActTitle);
    };
    // `confirm` is passed alongside `take_account`, with the invalid-account message and title for
    // a refusal.
    return session.run([&] { return take_account(ctx, u, slot); }, kUserInvalidMessage, kUserInvalidTitle, confirm);
}

}  // namespace

// Incomplete entries get no row. The first, untitled column is the account number that
// `selected_user` reads back.
void fill_users_grid(AppContext& ctx) {
    const UsersBlock& block = ctx.cfg().users;
    auto& grid = ctx.c("grid_users");
    grid.setProperty("Hint", "User Accounts");
    grid.setColumns({"", "User Name", "Permissions", "Interfaces", "Counties"});
    QStringList rows;
    for (const UserEntry& u : block.users) {
        if (!u.complete()) continue;
        std::vector<std::uint32_t> counties;
        for (std::uint32_t c : u.counties)
            if (c) counties.push_back(c);
        rows << QStringList{QString::number(u.number), q(u.name), permission_names(u).join(", "),
                            interface_names(u).join(", "), q(ctx.cfg().counties.locations_text(counties))}
                    .join('\t');
    }
    grid.setLines(rows);
    // After rows are removed, the selection is moved to the last row. With no rows this sets -1.
    if (grid.itemIndex() >= rows.size()) grid.setItemIndex(rows.size() - 1);
}

void click_add_user(AppContext& ctx) {
    UsersBlock& block = ctx.cfg().users;
    int used = 0;
    // Complete entries are counted, so the limit message is given before the editor opens.
    for (const UserEntry& u : block.users) used += u.complete() ? 1 : 0;
    if (used >= UsersBlock::kUserCount) {
        if (ctx.op) ctx.op->message(kUserLimitMessage, kUserLimitTitle, Operator::Icon::Warning);
        return;
    }
    // A new account starts empty: no rights, no interfaces; the operator grants what it may do.
    UserEntry u{};
    if (!edit_account(ctx, u, -1)) return;
    // A negative result from `put_user` means the account was not placed. The grid is refilled
    // either way.
    if (block.put_user(u, -1) < 0) {
        if (ctx.op) ctx.op->message(kUserAddFailedMessage, kUserAddFailedTitle, Operator::Icon::Error);
    } else {
        block.compact();
        mark_changed(ctx, block);
    }
    fill_users_grid(ctx);
}

void click_edit_user(AppContext& ctx) {
    int slot = selected_user(ctx);
    if (slot < 0) {
        if (ctx.op) ctx.op->message(kUserRetrieveMessage, kUserRetrieveTitle, Operator::Icon::Error);
        return;
    }
    UsersBlock& block = ctx.cfg().users;
    // A copy is taken, so an accept that changes nothing is caught below and marks nothing.
    const UserEntry stored = block.users[static_cast<std::size_t>(slot)];
    // Only a logged-in administrator may edit the administrator's account.
    if (is_administrator(ctx, stored) && !administrator_logged_in(ctx)) {
        if (ctx.op) ctx.op->message(kAdministratorMessage, kAdministratorTitle, Operator::Icon::Warning);
        return;
    }
    UserEntry u = stored;
    if (!edit_account(ctx, u, slot) || u == stored) return;
    if (block.put_user(u, slot) < 0) {
        if (ctx.op) ctx.op->message(kUserAddFailedMessage, kUserAddFailedTitle, Operator::Icon::Error);
        return;
    }
    mark_changed(ctx, block);
    fill_users_grid(ctx);
}

void click_delete_user(AppContext& ctx) {
    int slot = selected_user(ctx);
    if (slot < 0) return;
    UsersBlock& block = ctx.cfg().users;
    // Entry 0 always holds the administrator; clearing it would bring back the factory account.
    if (slot == 0 || is_administrator(ctx, block.users[static_cast<std::size_t>(slot)])) {
        if (ctx.op)
            ctx.op->message(administrator_logged_in(ctx) ? kAdministratorNotDeleted : kAdministratorMessage,
                            kAdministratorTitle, Operator::Icon::Warning);
        return;
    }
    block.delete_user(slot);
    mark_changed(ctx, block);
    fill_users_grid(ctx);
}

void wire_users_editor(AppContext& ctx) {
    ctx.vm.declare({"grid_users", "btn_add_user", "btn_edit_user", "btn_delete_user", "cb_view_user_pw",
                    "edit_user_name", "edit_user_pin", "edit_user_password", "list_user_permissions",
                    "list_user_interfaces", "list_user_counties"});
    wire_editor_panel(ctx, kUserPanel);
    QStringList permissions;
    for (const Group& g : kRightGroups) permissions << g.name;
    permissions << kOnboardMenu.name;
    QStringList interfaces;
    for (const Group& g : kInterfaces) interfaces << g.name;
    ctx.c("cb_view_user_pw").setCaption("Allow Administrator");
    ctx.c("edit_user_name").setProperty("MaxLength", 31);
    ctx.c("edit_user_pin").setProperty("MaxLength", 8);
    ctx.c("edit_user_password").setProperty("MaxLength", 31);
    // The county list starts empty; `show_account` sets its rows each time the editor opens.
    for (auto [name, items] : {std::pair{"list_user_permissions", permissions}, std::pair{"list_user_interfaces", interfaces},
                               std::pair{"list_user_counties", QStringList{}}}) {
        ctx.c(name).setMultiSelect(true);
        ctx.c(name).setLines(items);
    }
    // The lambdas keep a pointer to `ctx`, and `ctx.vm` is the connections' context object, so
    // they end when it is destroyed.
    AppContext* c = &ctx;
    QObject::connect(&ctx.c("btn_add_user"), &Component::clicked, &ctx.vm, [c] { click_add_user(*c); });
    QObject::connect(&ctx.c("btn_edit_user"), &Component::clicked, &ctx.vm, [c] { click_edit_user(*c); });
    QObject::connect(&ctx.c("btn_delete_user"), &Component::clicked, &ctx.vm, [c] { click_delete_user(*c); });
    QObject::connect(&ctx.c("grid_users"), &Component::doubleClicked, &ctx.vm, [c] { click_edit_user(*c); });
    wire_grid_keys(ctx, "grid_users", [c] { click_edit_user(*c); }, [c] { click_delete_user(*c); });
}

// These minimums, 4..8 for the pin and 4..31 for the password, are the block values `take_account`
// checks lengths against.
SettingsPage users_page_settings() {
    SettingsPage page;
    page.tab = "tab_user_cfg";
    page.fields = {
        spin_field("spin_min_pin_length", users_of, "users.min_pin_length", 4, 8,
                   [](const SiteConfig& c) { return c.users.min_pin_length; },
                   [](SiteConfig& c, const QVariant& v) { c.users.min_pin_length = static_cast<std::uint8_t>(v.toInt()); }),
        spin_field("spin_min_password_length", users_of, "users.min_password_length", 4, 31,
                   [](const SiteConfig& c) { return c.users.min_password_length; },
                   [](SiteConfig& c, const QVariant& v) {
                       c.users.min_password_length = static_cast<std::uint8_t>(v.toInt());
                   }),
    };
    return page;
}

}  // namespace ondrel
