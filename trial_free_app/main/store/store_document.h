#pragma once

#include <string_view>

#include "trial_free_app/common/json_text.h"

// The reading rules of the store document, shared by loading and saving.
namespace nimbrel {

// Parses store text and applies the reading rules.
Json store_from_text(std::string_view text);

// Throws exactly what store_from_text would throw for the text of `document`, without
// building the normalized copy.
void check_store_document(const Json &document);

} // namespace nimbrel
