#pragma once

#include "trial_free_app/common/json_text.h"

namespace nimbrel::bench {

// A store of `cards` title cards and `effects` sound effects whose files, managed
// copies, mark ranges and waveform pictures all exist in the current data folder,
// so that a grid rebuild finds nothing to complete. Made with the real ffmpeg.
Json seeded_store(int cards, int effects);

} // namespace nimbrel::bench
