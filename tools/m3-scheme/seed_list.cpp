/*
 * Turns JSON text into a list of distinct colour values. The first bad element ends the parse with
 * an error and no seeds, so a caller never gets part of a list. Each element passes a type check,
 * then a strict format check, and only then the check for repeats, which compares numbers rather
 * than spelling.
 */
#include "m3-scheme/seed_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <algorithm>
#include <unordered_set>

namespace parvola::tools {

namespace {

QString describe(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Null:
      return QStringLiteral("null");
    case QJsonValue::Bool:
      return QStringLiteral("a boolean");
    case QJsonValue::Double:
      return QStringLiteral("a number");
    case QJsonValue::String:
      return QStringLiteral("a string");
    case QJsonValue::Array:
      return QStringLiteral("an array");
    case QJsonValue::Object:
      return QStringLiteral("an object");
    case QJsonValue::Undefined:
      break;
  }
  return QStringLiteral("nothing");
}

// Accepts ASCII digits only, unlike QChar::isDigit, which also takes digits of other scripts.
bool is_hex_digit(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

}  // namespace

bool parse_seed(const QString& text, std::uint32_t* argb) {
  // The length test comes first, which keeps the two index reads in range. On failure *argb is
  // left untouched.
  if (text.size() != 10 || text[0] != u'0' || (text[1] != u'x' && text[1] != u'X')) return false;
  // Eight checked hex digits reach 0xFFFFFFFF at most, so the conversion below cannot fail or
  // overflow.
  if (!std::all_of(text.begin() + 2, text.end(), is_hex_digit)) return false;
  *argb = text.mid(2).toUInt(nullptr, 16);
  return true;
}

SeedList parse_seed_list(const QByteArray& json) {
  QJsonParseError parse_error;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &parse_error);
  if (parse_error.error != QJsonParseError::NoError) {
    return {{},
            QStringLiteral("input is not valid JSON: %1 at byte %2")
                .arg(parse_error.errorString())
                .arg(parse_error.offset)};
  }
  if (!doc.isArray()) {
    return {{}, QStringLiteral("input must be a JSON array of seed strings such as [\"0xFF673AB7\"]")};
  }
  const QJsonArray array = doc.array();
  SeedList list;
  list.seeds.reserve(static_cast<std::size_t>(array.size()));
  std::unordered_set<std::uint32_t> seen;
  for (qsizetype i = 0; i < array.size(); ++i) {
    const QJsonValue value = array.at(i);
    std::uint32_t seed = 0;
    if (!value.isString()) {
      return {{}, QStringLiteral("element %1 is %2, not a seed string \"0xAARRGGBB\"").arg(i).arg(describe(value))};
    }
    // The quoted input is cut to 40 characters and filled in last, so a "%1" inside it is not
    // taken for a placeholder.
    if (!parse_seed(value.toString(), &seed)) {
      return {{},
              QStringLiteral("element %1 is \"%2\", not a seed \"0xAARRGGBB\" (0x and eight hex digits)")
                  .arg(i)
                  .arg(value.toString().left(40))};
    }
    // "0xff673ab7" after "0xFF673AB7" gives the same number and is dropped; the first keeps its
    // place.
    if (seen.insert(seed).second) list.seeds.push_back(seed);
  }
  return list;
}

}  // namespace parvola::tools
