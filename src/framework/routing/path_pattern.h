#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/routing/detail/pattern_check.h"
#include "framework/routing/path_parameters.h"

namespace parvola::routing {

namespace detail {
// Called only when a pattern literal is malformed: a call to a function that
// is not constexpr stops compilation, and this name tells why.
void malformed_path_pattern(const char* problem);
}  // namespace detail

/// A pattern written in the source, checked while compiling:
/// `PatternLiteral("/space/:uuid")` builds, `PatternLiteral("/space/:")` does
/// not. See detail/pattern_check.h for the grammar.
class PatternLiteral {
 public:
  template <std::size_t N>
  consteval PatternLiteral(const char (&text)[N])  // NOLINT: implicit, so entries read like the table
      : text_(text, N - 1) {
    if (const char* problem = detail::pattern_problem(text_)) detail::malformed_path_pattern(problem);
  }

  [[nodiscard]] constexpr std::string_view view() const noexcept { return text_; }

 private:
  std::string_view text_;
};

/// A compiled path pattern: literal segments and ":name" parameters. It
/// matches a whole normalised, fully encoded path, case-sensitively; a
/// parameter matches one non-empty segment and receives it percent-decoded,
/// once. Immutable after construction.
class PathPattern {
 public:
  /// Compiles a checked literal; cannot fail.
  explicit PathPattern(PatternLiteral literal);

  /// Compiles pattern text read at run time. Throws std::invalid_argument,
  /// naming the pattern and the fault, when the text is malformed.
  explicit PathPattern(const QString& text);

  /// The pattern as written ("/space/:uuid"): the page key of its routes.
  [[nodiscard]] const QString& text() const noexcept { return text_; }

  /// Matches `encoded_path` (a normalised, fully percent-encoded path) as a
  /// whole: the decoded parameters on a match, nothing otherwise.
  [[nodiscard]] std::optional<PathParameters> match(QStringView encoded_path) const;

  /// The parameter names, in pattern order.
  [[nodiscard]] std::vector<QString> parameter_names() const;

 private:
  struct Segment {
    QString text;  // literal text, or the parameter's name
    bool is_parameter = false;
  };
  void compile();

  QString text_;
  std::vector<Segment> segments_;  // empty for the root pattern "/"
};

}  // namespace parvola::routing
