/*
 * Fills the table of fifteen text styles for one font family and names the family that suits the
 * platform. The two are independent: the scale uses whatever family the caller passes in.
 */
#include "framework/theme/type_scale.h"

namespace parvola::theme {

namespace {

// Fills TextStyle by position, so the order of the values here must match the order of its fields.
TextStyle style(const QString& family, qreal size, int weight, qreal line_height, qreal tracking) {
  return TextStyle{family, size, weight, line_height, tracking};
}

}  // namespace

TypeScale TypeScale::material(const QString& family) {
  constexpr int regular = QFont::Normal;  // 400
  constexpr int medium = QFont::Medium;   // 500
  // Designated initializers must follow the order in which TypeScale declares its fields; a row
  // moved out of that order is an error in standard C++.
  return TypeScale{
      .displayLarge = style(family, 57, regular, 64, -0.25),
      .displayMedium = style(family, 45, regular, 52, 0),
      .displaySmall = style(family, 36, regular, 44, 0),
      .headlineLarge = style(family, 32, regular, 40, 0),
      .headlineMedium = style(family, 28, regular, 36, 0),
      .headlineSmall = style(family, 24, regular, 32, 0),
      .titleLarge = style(family, 22, regular, 28, 0),
      .titleMedium = style(family, 16, medium, 24, 0.15),
      .titleSmall = style(family, 14, medium, 20, 0.1),
      .bodyLarge = style(family, 16, regular, 24, 0.5),
      .bodyMedium = style(family, 14, regular, 20, 0.25),
      .bodySmall = style(family, 12, regular, 16, 0.4),
      .labelLarge = style(family, 14, medium, 20, 0.1),
      .labelMedium = style(family, 12, medium, 16, 0.5),
      .labelSmall = style(family, 11, medium, 16, 0.5),
  };
}

QString platform_font_family() {
#if defined(Q_OS_WIN)
  return QStringLiteral("Segoe UI");
#else
  return QStringLiteral("Roboto");
#endif
}

}  // namespace parvola::theme
