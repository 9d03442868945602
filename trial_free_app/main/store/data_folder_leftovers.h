#pragma once

// What a killed run of the program left in the folders of the data folder.
namespace nimbrel {

// Removes the temporary files that the program's writes leave when they are cut
// short, by the names it gives them, from the data folder's card_imports,
// audio_sources and preview_cache (waveforms, prepared_audio, thumbnails); every other
// entry stays. One of these folders that is a link, or is reached through one below
// the data folder, is not swept: what it leads to is not the program's. Only while
// this run holds the data folder's lock: then no other run writes there, and a
// temporary file of any age is a leftover. The store's own temporary files are the
// store's loading's to remove. Never throws.
void remove_data_folder_leftovers() noexcept;

} // namespace nimbrel
