/*
 * A function-local static, so registrations made by static objects in other files find the list
 * already constructed.
 */
#include "core/ops/cli_registry.h"

namespace ondrel {

std::vector<CliCommand>& cli_commands() {
    static std::vector<CliCommand> commands;
    return commands;
}

}  // namespace ondrel
