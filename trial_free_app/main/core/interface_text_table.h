#pragma once

#include <array>
#include <string_view>

// The interface is written in zh-TW; English comes from looking a whole text up in
// this table.
namespace nimbrel {

struct UiTextPair {
  std::string_view zh_tw;
  std::string_view english;
};

// Rows in their fixed order. Keys are unique and no key equals a value; English
// values may repeat ("Shortcut Settings").
extern const std::array<UiTextPair, 46> FREE_UI_ENGLISH;

} // namespace nimbrel
