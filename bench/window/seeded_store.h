#pragma once

#include "trial_free_app/common/json_text.h"

namespace nimbrel::bench {

// A store of `cards` title cards and `effects` sound effects whose files, managed
// copies, mark ranges and waveform pictures all exist in the current data folder,
// so that a grid rebuild finds nothing to complete, saved as the store file. A few
// title stills and sounds are made once (the sounds and their waveforms with the real
// ffmpeg) and copied for every record, so even 20,000 records seed in seconds. Needs
// a Qt GUI application (the stills draw text).
Json seeded_store(int cards, int effects);

} // namespace nimbrel::bench
