#pragma once

#include <QString>
#include <QStringView>

namespace parvola::routing {

/// A location read as a URI reference, as a rule a bare path with an
/// optional query and fragment. Only the path selects a route.
///
/// Reading is done by QUrl in its tolerant mode, so every text gives a
/// location: a stray "%" is read as the character itself ("%25"), blanks and
/// control characters are escaped. A text that QUrl refuses even then (for
/// example ":x", or an authority with a bad port) is read as one relative
/// path segment holding the whole text escaped, which no pattern matches.
///
/// The path is normalised once, here: an empty path becomes "/", and a path
/// longer than one character loses one final "/". Dot segments are literal
/// text and are never resolved. Everything is kept fully percent-encoded:
/// decoding happens once, on a matched parameter, and never here.
class Location {
 public:
  /// Reads `text`. Never throws.
  [[nodiscard]] static Location parse(QStringView text);

  /// The normalised path, fully percent-encoded ("/space/a%2Fb").
  [[nodiscard]] const QString& path() const noexcept { return path_; }

  /// The whole normalised location, fully percent-encoded, with its query
  /// and fragment if it has them ("/nowhere?x=1"). Its display form too:
  /// escaped text cannot hide control or direction-changing characters.
  [[nodiscard]] const QString& text() const noexcept { return text_; }

  friend bool operator==(const Location&, const Location&) = default;

 private:
  Location(QString path, QString text) : path_(std::move(path)), text_(std::move(text)) {}

  QString path_;
  QString text_;
};

}  // namespace parvola::routing
