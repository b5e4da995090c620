// The view model: modules declare the components they own; naming one nobody declared is an error
// that names it.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/ops/view_model.h"

namespace ondrel {
namespace {

TEST(ViewModel, DeclaringAgainKeepsTheComponentAndItsState) {
    ViewModel vm;
    int created = 0;
    QObject::connect(&vm, &ViewModel::componentCreated, &vm, [&] { ++created; });
    vm.declare({"btn_connect", "edit_comm_ip"});
    vm["edit_comm_ip"].setText("10.0.0.5");
    Component* first = &vm["edit_comm_ip"];
    // A second module sharing the name declares it too.
    vm.declare({"edit_comm_ip", "pgcMain"});
    EXPECT_EQ(&vm["edit_comm_ip"], first);
    EXPECT_EQ(vm["edit_comm_ip"].text(), "10.0.0.5");
    EXPECT_EQ(created, 3);
}

TEST(ViewModel, AnUndeclaredNameThrowsNamingIt) {
    ViewModel vm;
    vm.declare({"btn_connect"});
    try {
        vm["btn_conect"];
        FAIL() << "a misspelt component name was accepted";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "no component 'btn_conect' declared");
    }
    EXPECT_FALSE(vm.has("btn_conect")) << "the lookup must not create the component";
}

}  // namespace
}  // namespace ondrel
