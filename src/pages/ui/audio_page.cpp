// The "Audio " page: volumes, sources, WAV sample format, audio messages and tones.
#include "pages/ui/form_page.h"
#include "pages/ui/pages.h"
#include "ui_audio.h"

namespace ondrel::ui {

QWidget* make_audio_page(AppContext& ctx, QWidget* parent) { return make_form_page<Ui::AudioPage>(ctx, parent); }

}  // namespace ondrel::ui
