// Argument helpers shared by the encoder and service commands of ondrel-cli.
#pragma once

#include <QString>
#include <optional>
#include <span>
#include <string_view>

namespace ondrel {

// The item a short name picks: "gpi-board" picks "Query GPI Board" (letters and digits compared
// without case); nullopt when none or more than one item matches.
std::optional<int> pick_item(const QString& name, std::span<const std::string_view> items);
// "on" -> true, "off" -> false.
std::optional<bool> on_off(const QString& word);
// The items' short names, for messages ("salvect-version, cg-version, ...").
QString item_names(std::span<const std::string_view> items);

}  // namespace ondrel
