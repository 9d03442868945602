#pragma once

#include <QColor>
#include <QImage>

namespace nimbrel::testing {

// A 312 x 124 title still with soft, transparent edges and a line of text, so that a
// scaled copy shows any difference in how it was made.
QImage title_still(QColor color);

} // namespace nimbrel::testing
