#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "trial_free_app/common/json_text.h"

// What the asset actions read of a command's result. A value that does not convert
// is an InvalidDataError whose text names the field and quotes the value.
namespace nimbrel {

// A count (`inserted_count`, `selected_count`): 0 when empty; a fraction cut toward
// zero; a text holding a whole decimal number as that number; true as 1.
int64_t result_count(const Json &result, const char *key);

// `record_frame` as a whole number, nullopt when absent or null. 0 and false are the
// frame 0; a fraction is cut toward zero; a text must hold a whole decimal number
// (the empty text does not).
std::optional<int64_t> result_record_frame(const Json &result);

// The object elements of the list result[`key`], in order; none when the value is
// empty. Any other value than a list fails.
std::vector<Json> result_objects(const Json &result, const char *key);

// The texts of result["errors"] in order, each element as text (a text as it is,
// null as "", any other value as compact JSON), those empty or only white space
// dropped, the others kept untrimmed.
std::vector<std::string> result_error_texts(const Json &result);

// A payload path field as a path that names an existing regular file, or nullopt.
// An empty value, and a text holding a NUL character, name none.
std::optional<std::filesystem::path> existing_file_of(const Json &payload, const char *key);

// A value for an error text: compact JSON, cut to 200 characters.
std::string quoted_value(const Json &value);

// Sum that stops at the int64 range instead of overflowing.
int64_t saturating_add(int64_t a, int64_t b);

} // namespace nimbrel
