/*
 * Turns pattern text into segments once, at construction, then compares encoded paths with them
 * one segment at a time. Both constructors end in compile(), which checks nothing itself: a
 * literal was checked while compiling, and run-time text is checked just before. Matching only
 * reads the segments.
 */
#include "framework/routing/path_pattern.h"

#include <QByteArray>
#include <QUrl>
#include <stdexcept>
#include <string>

namespace parvola::routing {

namespace detail {
void malformed_path_pattern(const char* problem) { throw std::invalid_argument(problem); }
}  // namespace detail

PathPattern::PathPattern(PatternLiteral literal)
    : text_(QString::fromLatin1(literal.view().data(), static_cast<qsizetype>(literal.view().size()))) {
  compile();
}

PathPattern::PathPattern(const QString& text) : text_(text) {
  const QByteArray bytes = text.toUtf8();
  const char* problem = detail::pattern_problem(std::string_view(bytes.constData(), bytes.size()));
  // Characters outside Latin-1 never pass the check, so UTF-8 bytes cannot
  // sneak a multi-byte character in as literal text.
  if (problem) {
    throw std::invalid_argument("malformed path pattern \"" + bytes.toStdString() + "\": " + problem);
  }
  compile();
}

void PathPattern::compile() {
  if (text_ == u"/") return;
  // mid(1) drops the leading slash, which would otherwise give an empty first segment:
  // "/space/:uuid" becomes the literal "space" and the parameter "uuid".
  for (QStringView segment : QStringView(text_).mid(1).tokenize(u'/')) {
    if (segment.startsWith(u':')) {
      segments_.push_back({.text = segment.mid(1).toString(), .is_parameter = true});
    } else {
      segments_.push_back({.text = segment.toString(), .is_parameter = false});
    }
  }
}

std::optional<PathParameters> PathPattern::match(QStringView encoded_path) const {
  // Without segments this is the root pattern; its match is an empty map, which differs from no
  // match.
  if (segments_.empty()) return encoded_path == u"/" ? std::optional<PathParameters>(std::in_place) : std::nullopt;
  if (!encoded_path.startsWith(u'/')) return std::nullopt;
  // The path is still encoded here, so an escaped "/" ("%2F") stays inside
  // its segment.
  qsizetype start = 1;
  const qsizetype size = encoded_path.size();
  PathParameters found;
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    // The path ran out first: after its last segment start is size + 1, so a longer pattern fails
    // here.
    if (start > size) return std::nullopt;
    qsizetype end = encoded_path.indexOf(u'/', start);
    if (end < 0) end = size;
    const QStringView segment = encoded_path.mid(start, end - start);
    const Segment& want = segments_[i];
    if (want.is_parameter) {
      if (segment.isEmpty()) return std::nullopt;
      // Decoding comes after the split, so "a%2Fb" arrives as the one value "a/b".
      found.insert_or_assign(want.text, QUrl::fromPercentEncoding(segment.toLatin1()));
    } else if (segment != want.text) {
      return std::nullopt;
    }
    start = end + 1;
  }
  // Pattern "/a" on path "/a/b" ends with start 3 and size 4, so "b" is left.
  if (start <= size) return std::nullopt;  // path left over: only whole paths match
  return found;
}

std::vector<QString> PathPattern::parameter_names() const {
  std::vector<QString> names;
  for (const Segment& segment : segments_) {
    if (segment.is_parameter) names.push_back(segment.text);
  }
  return names;
}

}  // namespace parvola::routing
