#pragma once

#include <functional>

#include <QString>

#include "trial_free_app/common/json_text.h"
#include "trial_free_app/main/store/local_store.h"

class QWidget;

namespace nimbrel {

class TrialTamsel;

// What the asset actions work on: the window's store document and bridge client, the
// window that parents every box, and the window's own text lookup and grid rebuild.
struct AssetWorkspace {
  Json &store;
  TrialTamsel &backend;
  QWidget *window = nullptr;
  // The interface-language form of a zh-TW text.
  std::function<QString(const QString &)> ui_text;
  // Rebuilds both grids from the store, then their metrics.
  std::function<void()> rebuild_grids;
  // Saves the store after a removal. The window's own shows a failing save to the
  // user instead of throwing it; the change stays in memory.
  std::function<void(const Json &)> save_change = save_local_store;
};

// Every command of the asset actions waits this long for its result.
inline constexpr double ASSET_COMMAND_TIMEOUT = 30.0;

} // namespace nimbrel
