/*
 * Obtains Python's rendering of a JSON document and compares texts byte by byte. python_json_text
 * hands the document to a child python3 through its standard input and returns what the child
 * prints. A test may pass that text through with_line_breaks before same_bytes looks for the first
 * difference, which it shows from both sides through excerpt.
 */
#include "tests/support/json_oracle.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <QProcess>

namespace nimbrel::testing {
namespace {

constexpr size_t CONTEXT_BYTES = 40;

// The bytes of `text` around `offset`, printable ASCII as it is and the rest
// escaped, with "|" at the offset.
std::string excerpt(const std::string &text, size_t offset) {
  // The subtraction is unsigned, so it is clamped: offset 10 starts at 0, offset 100 at 60.
  const size_t from = offset > CONTEXT_BYTES ? offset - CONTEXT_BYTES : 0;
  const size_t to = std::min(text.size(), offset + CONTEXT_BYTES);
  std::string shown = from > 0 ? "..." : "";
  // Runs up to and including `to`, so that the mark also appears when the offset is the end of the
  // text, as when one text is the start of the other. The break below comes before text[to] could
  // be read.
  for (size_t at = from; at <= to; ++at) {
    if (at == offset)
      shown += '|';
    if (at == to)
      break;
    // Unsigned, so that a UTF-8 byte such as 0xe9 prints as \xe9 and not as a negative number.
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\\') {
      shown += "\\\\";
    } else if (c >= 0x20 && c < 0x7f) {
      shown += static_cast<char>(c);
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      shown += escape;
    }
  }
  return to < text.size() ? shown + "..." : shown;
}

} // namespace

std::string python_json_text(const Json &document, PythonLayout layout) {
  QProcess python;
  python.start(QString::fromUtf8(NIMBREL_PYTHON_EXECUTABLE),
               {QString::fromUtf8(NIMBREL_JSON_ORACLE_SCRIPT), layout == PythonLayout::pretty ? "pretty" : "compact"});
  if (!python.waitForStarted(30000))
    throw std::runtime_error("python3 did not start: " + python.errorString().toStdString());
  python.write(QByteArray::fromStdString(document.dump(-1, ' ', true)));
  // Ends the child's input, so that a reader waiting for its end can go on.
  python.closeWriteChannel();
  const bool finished = python.waitForFinished(120000);
  // The exit code means something only after a normal exit, so both are checked.
  if (!finished || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
    throw std::runtime_error("python3 could not write the document: " + python.readAllStandardError().toStdString());
  return python.readAllStandardOutput().toStdString();
}

std::string with_line_breaks(const std::string &text, std::string_view newline) {
  std::string replaced;
  replaced.reserve(text.size());
  for (const char c : text) {
    if (c == '\n')
      replaced += newline;
    else
      replaced += c;
  }
  return replaced;
}

::testing::AssertionResult same_bytes(const std::string &ours, const std::string &python) {
  // Stops at the end of the shorter text: "ab" and "abc" part at offset 2.
  const auto parted = std::mismatch(ours.begin(), ours.end(), python.begin(), python.end());
  if (parted.first == ours.end() && parted.second == python.end())
    return ::testing::AssertionSuccess();
  const size_t offset = static_cast<size_t>(parted.first - ours.begin());
  return ::testing::AssertionFailure() << "the texts part at byte " << offset << " (ours holds " << ours.size()
                                       << " bytes, Python's " << python.size()
                                       << ")\n  ours:   " << excerpt(ours, offset)
                                       << "\n  Python: " << excerpt(python, offset);
}

} // namespace nimbrel::testing
