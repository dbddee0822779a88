#pragma once

#include <QImage>
#include <QProxyStyle>
#include <QString>
#include <limits>
#include <map>
#include <tuple>

#include "framework/theme/theme.h"

class QFont;
class QLabel;
class QMenu;

namespace parvola::ui {

/// How menus and tooltips get their rounded corners, and a menu its shadow.
enum class PopupBackground {
  /// translucent where the window system composes translucent windows
  /// (Wayland, X11 with a compositing manager), opaque elsewhere
  automatic,
  /// anti-aliased corners, and the menu's shadow drawn around it
  translucent,
  /// cut to a mask at the corners; the platform's own shadow where it gives
  /// one (Windows), else an outline keeps the menu's edge visible
  opaque,
};

/// The application's Qt style for what Qt draws itself: menus (a text's
/// context menu), tooltips and scroll bars, in Material 3 from one theme's
/// colours, type scale and component styles; everything else as Qt's Fusion
/// style draws it. It restyles and never replaces: keyboard handling,
/// accessibility, the texts and where a popup opens at a screen's edge stay
/// Qt's.
///
/// - A menu: the surface-container colour, extra-small corners, the shadow of
///   its elevation, 48 px rows in the label-large style, no mnemonic
///   underline, a state layer on the row under the pointer or the keyboard.
/// - A tooltip: the inverse-surface colour, body-small type, extra-small
///   corners; a plain-text tooltip longer than the maximum width wraps to
///   lines within it (at word boundaries, anywhere inside a longer word),
///   and is never wider than its screen; a text too long for the screen's
///   height ends in "…" on the last line that fits. Screen readers read the
///   tooltip's text whole, not its lines.
/// - A scroll bar: thin, no arrows and no track, a rounded thumb that
///   widens under the pointer.
///
/// The style is process-wide (apply_to_application()); a tooltip's text is
/// wrapped by an event filter it installs on the application while it is the
/// application's style. UI thread only.
class MaterialStyle final : public QProxyStyle {
  Q_OBJECT

 public:
  explicit MaterialStyle(theme::Theme theme, PopupBackground popups = PopupBackground::automatic);

  [[nodiscard]] const theme::Theme& theme() const noexcept { return theme_; }
  [[nodiscard]] PopupBackground popups() const noexcept { return popups_; }

  /// Makes a MaterialStyle of `theme` the application's style, unless the
  /// application's style already is one of that theme. Qt then polishes
  /// every widget again.
  static void apply_to_application(const theme::Theme& theme);

  /// `text` broken into lines no wider than `width` logical px in `font`: at
  /// word boundaries, and anywhere inside a word longer than a line. Line
  /// feeds stay; spaces at the end of a broken line go. Beyond `max_lines`
  /// lines the text is cut, and the last line kept ends in "…".
  [[nodiscard]] static QString wrap_to_width(const QString& text, const QFont& font, qreal width,
                                             int max_lines = std::numeric_limits<int>::max());

  /// The room a menu keeps around its container for the shadow, in logical
  /// px on each side, when it is translucent.
  [[nodiscard]] int menu_shadow_margin() const;

  using QProxyStyle::polish;
  using QProxyStyle::unpolish;
  void polish(QWidget* widget) override;
  void unpolish(QWidget* widget) override;
  void polish(QApplication* application) override;
  void unpolish(QApplication* application) override;

  [[nodiscard]] int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                                const QWidget* widget = nullptr) const override;
  [[nodiscard]] int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                              QStyleHintReturn* data = nullptr) const override;
  [[nodiscard]] QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                       const QWidget* widget) const override;
  [[nodiscard]] QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                     const QWidget* widget) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  [[nodiscard]] bool translucent_popups() const;
  void style_menu(QMenu& menu) const;
  void style_tooltip(QLabel& label) const;
  void draw_menu_panel(const QStyleOption& option, QPainter& painter, const QWidget* widget) const;
  void draw_menu_item(const QStyleOption& option, QPainter& painter) const;
  void draw_scroll_bar(const QStyleOptionComplex& option, QPainter& painter) const;
  [[nodiscard]] const QImage& menu_shadow(QSize size, qreal device_pixel_ratio) const;

  theme::Theme theme_;
  PopupBackground popups_;
  // Shadows drawn so far, by the container's size in device pixels.
  mutable std::map<std::tuple<int, int, int>, QImage> shadows_;
};

}  // namespace parvola::ui
