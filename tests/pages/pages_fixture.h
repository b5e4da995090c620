// A started application whose pages are edited the way a front end edits them: a control's value is
// set and its edited() signal fired.
#pragma once

#include <QVariant>

#include "pages/ops/page_field.h"
#include "pages/ops/pages.h"
#include "support/app_fixture.h"

namespace ondrel::testing {

class PagesFixture : public AppFixture {
public:
    PagesFixture() { start(); }

    // Sets a control as the operator would and reports the change.
    void edit(const char* name, const QVariant& value) {
        Component& comp = c(name);
        if (value.typeId() == QMetaType::QString) comp.setText(value.toString());
        else set_number(comp, value.toInt());
        emit comp.edited();
    }

    SiteConfig& cfg() { return ctx->cfg(); }
    bool notice() { return c("panel_config_changed").visible(); }

    // Every block whose mark is set, by its dump name.
    std::vector<std::string> marked() {
        std::vector<std::string> names;
        for (ConfigBlock* b : cfg().blocks_in_file_order())
            if (b->changed) names.push_back(b->spec().name);
        return names;
    }

private:
    void set_number(Component& comp, int v) {
        const PageField* f = nullptr;
        for (const SettingsPage& p : settings_pages())
            for (const PageField& pf : p.fields)
                if (pf.component == comp.name()) f = &pf;
        if (f && f->kind == ControlKind::Combo) comp.setItemIndex(v);
        else if (f && f->kind == ControlKind::Check) comp.setChecked(v != 0);
        else if (f && f->kind == ControlKind::Spin) comp.setPosition(v);
        else comp.setItemIndex(v);
    }
};

}  // namespace ondrel::testing
