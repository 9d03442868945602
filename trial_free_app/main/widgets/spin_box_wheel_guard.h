#pragma once

class QAbstractSpinBox;

namespace nimbrel {

// Lets the mouse wheel over `box` scroll what lies under it (a grid, a panel) unless
// the box has the keyboard focus, taken by a click or by Tab: a wheel that only passes
// over the box changes nothing. The wheel no longer gives the box the focus.
void let_wheel_pass_unless_focused(QAbstractSpinBox *box);

} // namespace nimbrel
