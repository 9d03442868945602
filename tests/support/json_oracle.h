#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "trial_free_app/common/json_text.h"

// Python's json module as an independent judge of the program's JSON writer: both
// lay a document out alike, so the writer's bytes are compared with Python's.
//
// Where the two differ by design, the tests bridge the gap:
// - line breaks: Python writes LF only; the pretty text with CR LF (Windows) is
//   compared with Python's after with_line_breaks;
// - the compact form: Python's default separators are ", " and ": ", ours "," and
//   ":", so Python is asked for those;
// - neither writes a final line break;
// - Python writes NaN and Infinity, which JSON cannot hold: our writer refuses them,
//   so no document given to Python holds one.
namespace nimbrel::testing {

enum class PythonLayout {
  pretty,  // json.dumps(document, ensure_ascii=False, indent=2)
  compact, // json.dumps(document, ensure_ascii=False, separators=(",", ":"))
};

// The UTF-8 text that python3 writes for `document`. The document reaches Python as
// the ASCII text of the JSON library's own serializer, so no code of our writer
// stands between the two. Throws when python3 cannot be run or fails.
std::string python_json_text(const Json &document, PythonLayout layout);

// `text` with every LF replaced by `newline` (neither writer leaves a raw line break
// inside a string).
std::string with_line_breaks(const std::string &text, std::string_view newline);

// Success when the two texts hold the same bytes; otherwise the first offset at
// which they part, with the bytes around it in each, escaped.
::testing::AssertionResult same_bytes(const std::string &ours, const std::string &python);

} // namespace nimbrel::testing
