#include "trial_free_app/main/widgets/sfx_card_text.h"

#include <QList>

#include "trial_free_app/common/values.h"

namespace nimbrel {
namespace {

constexpr qsizetype DISPLAY_NAME_LIMIT = 11;
constexpr qsizetype DISPLAY_NAME_KEPT = 8;

bool is_separator(QChar c, PathRules rules) { return c == u'/' || (rules == PathRules::windows && c == u'\\'); }

// The last component of `path`; trailing separators and, on Windows, a drive
// prefix ("C:") are no part of it.
QString last_path_component(QString path, PathRules rules) {
  if (rules == PathRules::windows && path.size() >= 2 && path.at(1) == u':' && path.at(0).isLetter() &&
      path.at(0).unicode() < 128)
    path.remove(0, 2);
  qsizetype end = path.size();
  while (end > 0 && is_separator(path.at(end - 1), rules))
    --end;
  qsizetype start = end;
  while (start > 0 && !is_separator(path.at(start - 1), rules))
    --start;
  return path.mid(start, end - start);
}

// Everything before the last "." that is neither the first nor the last character.
QString without_last_suffix(const QString &component) {
  const qsizetype dot = component.lastIndexOf(u'.');
  if (dot > 0 && dot < component.size() - 1)
    return component.left(dot);
  return component;
}

} // namespace

QString sfx_raw_name(const Json &asset, PathRules rules) {
  const Json *name = member(asset, "name");
  const std::string text = is_set(name) ? text_form(name) : std::string("未命名音效");
  return without_last_suffix(last_path_component(QString::fromStdString(text), rules));
}

QString sfx_display_name(const QString &raw_name) {
  const QList<uint> code_points = raw_name.toUcs4();
  if (code_points.size() <= DISPLAY_NAME_LIMIT)
    return raw_name;
  return QString::fromUcs4(reinterpret_cast<const char32_t *>(code_points.constData()), DISPLAY_NAME_KEPT) +
         QStringLiteral("...");
}

double sfx_card_volume(const Json &asset) { return read_number(member(asset, "volume_db")).value_or(-6.0); }

} // namespace nimbrel
