#pragma once

#include <string>

#include <QDateTime>

#include "trial_free_app/common/json_text.h"

// The title-card record of the store's `cards` list.
namespace nimbrel {

// The record of an exported card: the payload's keys in order, then a new random
// `id` (32 hex digits) and `preview_path`, the still's path in normal form. A payload
// that carries either key keeps it in its place with the new value.
Json make_card_asset(const Json &payload);

// "yyyyMMdd_HHmmss_" + 8 hex digits of a new random UUID: one new folder per import.
std::string card_batch_folder_name(const QDateTime &local_time);

} // namespace nimbrel
