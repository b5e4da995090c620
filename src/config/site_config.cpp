/*
 * Keeps every configuration block of a site and moves them between the configuration file,
 * defaults and JSON. Loading walks the blocks in file order. Each block that is missing or cannot
 * be decoded falls back to its defaults and is recorded in load_gaps as missing or damaged. A full
 * save writes every block into a temporary file beside the target and then commits it.
 * save_changed rewrites only blocks whose changed flag is set, in place, and falls back to a full
 * save when that in-place edit fails. Changed flags are cleared only after the file has been
 * replaced.
 */
#include "config/site_config.h"


namespace ondrel {
// Load, full save and JSON all follow this order. chargen_display is not in it because it is never
// stored.
std::vector<ConfigBlock*> SiteConfig::blocks_in_file_order() {
    return {&main_info, &board_info, &system_settings, &audio,   &chargen, &eas_events, &counties, &users,
            &text_ean,  &network_card, &dvs168,        &vision, &scte18,  &snmp,       &ip_switch};
}

std::vector<const ConfigBlock*> SiteConfig::blocks_in_file_order() const {
    // The const overload reuses the non-const list and converts its pointers to const.
    auto blocks = const_cast<SiteConfig*>(this)->blocks_in_file_order();
    return {blocks.begin(), blocks.end()};
}

void SiteConfig::set_defaults() {
    main_info.set_defaults();
    board_info.set_defaults();
    audio.set_defaults();
    system_settings.set_defaults();
    chargen.set_defaults();
    eas_events.set_defaults();
    text_ean.set_defaults();
    counties.set_defaults();
    users.set_defaults();
    network_card.set_defaults();
    dvs168.set_defaults();
    vision.set_defaults();
    scte18.set_defaults();
    snmp.set_defaults();
    ip_switch.set_defaults();
    // chargen_display is reset along with the stored blocks.
    chargen_display.set_defaults();
}

std::vector<std::string> SiteConfig::gap_names() const {
    std::vector<std::string> names;
    for (const BlockGap& g : load_gaps) names.push_back(g.block);
    return names;
}

// damaged is true for a block whose tag was found but could not be read or decoded, and false for
// one that was missing.
std::vector<std::string> SiteConfig::gap_names(bool damaged) const {
    std::vector<std::string> names;
    for (const BlockGap& g : load_gaps)
        if (g.damaged == damaged) names.push_back(g.block);
    return names;
}

// Removes every gap entry that carries this block's name.
void SiteConfig::close_gap(const ConfigBlock& block) {
    const std::string name = block.spec().name;
    std::erase_if(load_gaps, [&](const BlockGap& g) { return g.block == name; });
}

void SiteConfig::load_blocks(ConfigFileHandle& h) {
    load_gaps.clear();
    for (ConfigBlock* b : blocks_in_file_order()) {
        const BlockSpec& s = b->spec();
        const bool found = !find_block(h, s.tag).tag.empty();
        Bytes data;
        // read_block runs only when the tag exists. Version 0 means missing or unreadable and
        // sends the block to its defaults.
        const std::int32_t version = found ? read_block(s.shortest, s.length, data, h, s.tag) : 0;
        if (version == 0 || !b->decode_file(data, version)) {
            b->set_defaults();
            load_gaps.push_back({s.name, found});
        }
        b->changed = false;
        // The character generator's display settings are never stored; the blocks behind the
        // character generator have their after-load step.
        if (b == &chargen) chargen_display.set_defaults();
        // The first five blocks in file order are skipped here; every later block gets after_load.
        if (b != &main_info && b != &board_info && b != &system_settings && b != &audio && b != &chargen)
            b->after_load();
    }
}

void SiteConfig::load_header_only() {
    set_defaults();
    load_gaps.clear();
    for (ConfigBlock* b : blocks_in_file_order()) load_gaps.push_back({b->spec().name, false});
}

// An empty or missing path gives defaults and false. A file that cannot be opened is either
// header-only, which gives every block missing and true, or is offered to import_legacy, falling
// back to defaults; both of those return false.
bool SiteConfig::load(const std::string& path) {
    ConfigFileHandle h;
    load_gaps.clear();
    if (path.empty() || !file_exists(path)) {
        set_defaults();
        return false;
    }
    if (!open_for_update(path, h)) {
        // A file holding only the header (created, no block written yet) is a configuration file
        // without blocks: every block is missing.
        if (is_header_only_config_file(path)) {
            load_header_only();
            return true;
        }
        if (!import_legacy(path)) set_defaults();
        return false;
    }
    load_blocks(h);
    close_config_file(h);
    // A block converted from an older version on reading must be written back in its current form.
    if (scte18.changed) config_changed = true;
    return true;
}

bool SiteConfig::save(const std::string& path) {
    if (path.empty()) return false;
    std::string tmp = temporary_beside(path);
    ConfigFileHandle h;
    if (!create_config_file(tmp, h)) return false;
    bool ok = true;
    for (ConfigBlock* b : blocks_in_file_order()) {
        // Each block's before_save runs just before it is written. The first failure stops the
        // loop, and commit_temporary receives ok to decide whether the target is replaced.
        b->before_save();
        if (!save_block(*b, h, tmp, false)) {
            ok = false;
            break;
        }
    }
    close_config_file(h);
    return commit_temporary(ok, tmp, path);
}

bool SiteConfig::save_changed(const std::string& path, const SaveChangedHooks& hooks) {
    // Nothing changed means nothing to write, which counts as success.
    if (!config_changed) return true;
    // Blocks are marked saved only once the whole file has been replaced.
    std::vector<ConfigBlock*> written;
    bool ok = true;
    // Runs inside update_config_file. After the first failure every later write is skipped. Hooks
    // run only for blocks that are actually written. Written blocks stay marked changed so a full
    // save can still include them.
    auto write_changed = [&](ConfigFileHandle& h) {
        auto write = [&](ConfigBlock& b, const std::function<void()>& before = {}) {
            if (!ok || !b.changed) return;
            if (before) before();
            ok = save_block(b, h, path, true);
            b.changed = true;
            written.push_back(&b);
        };
        write(main_info, hooks.before_main_info);
        write(board_info);
        write(system_settings);
        write(audio, hooks.before_audio);
        write(chargen);
        // text_ean is written together with eas_events, whether or not text_ean itself changed.
        if (ok && eas_events.changed) {
            ok = save_block(eas_events, h, path, true) && save_block(text_ean, h, path, true);
            eas_events.changed = true;
            written.push_back(&eas_events);
        }
        write(counties);
        write(users);
        write(network_card, hooks.before_network_card);
        write(vision);
        write(dvs168);
        write(scte18);
        write(snmp);
        write(ip_switch);
        return ok;
    };
    bool edit_ran = false;
    // A block that cannot be replaced in place (the stored one is shorter) would otherwise be lost:
    // the whole configuration is then written as a new file instead.
    bool replaced = update_config_file(path, write_changed, &edit_ran) || (edit_ran && !ok && save(path));
    if (!replaced) return false;
    for (ConfigBlock* b : written) b->changed = false;
    // text_ean is never added to written, so it is cleared here.
    text_ean.changed = false;
    config_changed = false;
    return true;
}

nlohmann::ordered_json SiteConfig::to_json() const {
    nlohmann::ordered_json j;
    // Keys are block spec names in file order.
    for (const ConfigBlock* b : blocks_in_file_order()) j[b->spec().name] = b->to_json();
    return j;
}

}  // namespace ondrel
