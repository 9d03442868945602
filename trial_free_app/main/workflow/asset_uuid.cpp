/*
 * Makes random UUIDs and name-based ones, where the same name gives the same digits each time.
 */
#include "trial_free_app/main/workflow/asset_uuid.h"

#include <QByteArray>
#include <QUuid>

namespace nimbrel {
namespace {

// Id128 is the form without braces and hyphens.
std::string hex_digits(const QUuid &uuid) { return uuid.toString(QUuid::Id128).toStdString(); }

} // namespace

std::string random_uuid_hex() { return hex_digits(QUuid::createUuid()); }

std::string url_uuid5_hex(std::string_view name) {
  static const QUuid url_namespace(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
  return hex_digits(QUuid::createUuidV5(url_namespace, QByteArray(name.data(), static_cast<qsizetype>(name.size()))));
}

} // namespace nimbrel
