#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace nimbrel {

// A text for a runtime event field. Ill-formed UTF-8 (an error message quoting the
// bytes it stopped at, a path that is not UTF-8) becomes U+FFFD, since an event that
// holds it could not be written at all.
inline std::string event_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

} // namespace nimbrel
