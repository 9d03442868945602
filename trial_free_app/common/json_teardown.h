#pragma once

#include <utility>

#include "trial_free_app/common/json_text.h"

namespace nimbrel {

// Empties `document` without taking any memory, from its innermost arrays and objects
// out, and leaves it an empty array or object (or the single value it was). The
// library's own destructor first gathers the elements of an array or object into a
// list of its own, which takes memory: a large document that dies because memory ran
// out, or while it has run short, would end the program there. Parts of a document
// nested deeper than MAX_JSON_DEPTH, which no reader builds, are freed the library's
// way.
void tear_down_json(Json &document) noexcept;

// A document that is torn down (tear_down_json) when it dies, whether it dies in the
// unwinding from std::bad_alloc or at the end of its scope. Take the document out
// with std::move(held.value) to keep it.
struct TornDownJson {
  Json value;

  TornDownJson() = default;
  explicit TornDownJson(Json document) noexcept : value(std::move(document)) {}
  TornDownJson(TornDownJson &&other) noexcept = default;
  TornDownJson &operator=(TornDownJson &&other) noexcept {
    tear_down_json(value);
    value = std::move(other.value);
    return *this;
  }
  ~TornDownJson() { tear_down_json(value); }
};

} // namespace nimbrel
