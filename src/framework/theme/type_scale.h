#pragma once

#include "framework/theme/text_style.h"

namespace parvola::theme {

/// The Material 3 type scale: display, headline, title, body and label, each
/// large, medium and small.
struct TypeScale {
  TextStyle displayLarge{}, displayMedium{}, displaySmall{};
  TextStyle headlineLarge{}, headlineMedium{}, headlineSmall{};
  TextStyle titleLarge{}, titleMedium{}, titleSmall{};
  TextStyle bodyLarge{}, bodyMedium{}, bodySmall{};
  TextStyle labelLarge{}, labelMedium{}, labelSmall{};

  /// The Material 3 sizes, weights, line heights and tracking in `family`.
  static TypeScale material(const QString& family);

  bool operator==(const TypeScale&) const = default;
};

/// The platform's interface font for the type scale: "Segoe UI" on Windows,
/// "Roboto" elsewhere.
QString platform_font_family();

}  // namespace parvola::theme
