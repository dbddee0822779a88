/*
 * Maps colour roles and type styles onto the parts of the interface. from_seed() computes a scheme
 * and hands it to from_scheme(), which fills the style structs and keeps a copy of the scheme;
 * palette() later reads that copy, not the styles. Changing colors on a finished Theme therefore
 * alters its palette but leaves its styles as they were, so a new scheme calls for a new
 * from_scheme().
 */
#include "framework/theme/theme.h"

#include "framework/cpu/vector_state.h"

namespace parvola::theme {

namespace {

// fromRgba keeps the alpha byte; the QColor constructor that takes a QRgb would ignore it and
// return an opaque colour.
QColor color(std::uint32_t argb) { return QColor::fromRgba(argb); }

// `argb` with its alpha replaced by `opacity` in [0, 1].
QColor with_opacity(std::uint32_t argb, qreal opacity) {
  // The alpha in argb is overwritten, not multiplied: an opacity of 0.38 gives about 97 of 255
  // whatever was there before.
  QColor c = color(argb);
  c.setAlphaF(static_cast<float>(opacity));
  return c;
}

// `over` at `opacity` composited on the opaque `under`, as an opaque colour,
// for palette entries that styles paint without blending.
QColor blend(std::uint32_t under, std::uint32_t over, qreal opacity) {
  const QColor a = color(under);
  const QColor b = color(over);
  // Works on each 8-bit channel as stored, without linearising. From 254 towards 101 at 0.40: 254
  // - 61.2 = 192.8, rounded to 193. The alphas of both inputs are ignored.
  auto mix = [opacity](int x, int y) { return qRound(x + (y - x) * opacity); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// Shared by the styles' disabled labels and the palette's disabled text, so that both fade
// equally.
constexpr qreal disabled_content_opacity = 0.38;
// Serves as an alpha in selection_background and as a mixing ratio in the palette's Highlight; one
// constant keeps the two selections alike on a surface-coloured page.
constexpr qreal selection_opacity = 0.40;

}  // namespace

Theme Theme::from_seed(std::uint32_t seed_argb, Brightness brightness) {
  // Hundreds of maths-library calls follow, mostly SSE-encoded: run them
  // clean whatever AVX code Qt ran before (see clear_upper_vector_state).
  cpu::clear_upper_vector_state();
  return from_scheme(tonal_spot_scheme(seed_argb, brightness == Brightness::dark), brightness,
                     TypeScale::material(platform_font_family()));
}

Theme Theme::from_scheme(const ColorScheme& colors, Brightness brightness, const TypeScale& text) {
  // Fields not assigned below, such as opacities, paddings and stroke widths, keep the defaults
  // from their style structs.
  Theme t;
  // Only recorded: no assignment below branches on it, so the caller must pass the brightness that
  // the scheme was made for.
  t.brightness = brightness;
  t.colors = colors;
  t.text = text;

  t.page_background = color(colors.surface);
  t.on_page = color(colors.onSurface);
  t.body_text = text.bodyMedium;

  t.top_bar.background = color(colors.surface);
  t.top_bar.scrolled_background = color(colors.surfaceContainer);
  t.top_bar.title_color = color(colors.onSurface);
  t.top_bar.icon_color = color(colors.onSurfaceVariant);
  t.top_bar.title = text.titleLarge;
  t.top_bar.shadow = color(colors.shadow);

  t.text_button.label = color(colors.primary);
  t.text_button.label_disabled = with_opacity(colors.onSurface, disabled_content_opacity);
  t.text_button.label_style = text.labelLarge;
  // Derived from the height so that the ends stay semicircular if the default height changes; 40
  // gives 20.
  t.text_button.corner_radius = t.text_button.height / 2;
  t.text_button.state_layer = color(colors.primary);
  t.text_button.focus_indicator = color(colors.secondary);

  t.progress_indicator.color = color(colors.primary);
  // Set explicitly because a default-constructed QColor is invalid, not transparent.
  t.progress_indicator.track = QColor(Qt::transparent);

  t.menu.container = color(colors.surfaceContainer);
  t.menu.shadow = color(colors.shadow);
  t.menu.outline = color(colors.outlineVariant);
  t.menu.label_style = text.labelLarge;
  t.menu.label = color(colors.onSurface);
  t.menu.label_disabled = with_opacity(colors.onSurface, disabled_content_opacity);
  t.menu.trailing = color(colors.onSurfaceVariant);
  t.menu.state_layer = color(colors.onSurface);
  t.menu.divider = color(colors.outlineVariant);

  t.tooltip.container = color(colors.inverseSurface);
  t.tooltip.label = color(colors.inverseOnSurface);
  t.tooltip.label_style = text.bodySmall;

  t.scroll_bar.thumb = color(colors.outline);
  t.scroll_bar.thumb_hover = color(colors.onSurfaceVariant);
  t.scroll_bar.thumb_pressed = color(colors.onSurface);

  // Left translucent, so it tints whatever lies beneath it, unlike the opaque Highlight in
  // palette().
  t.selection_background = with_opacity(colors.primary, selection_opacity);
  t.selection_foreground = color(colors.onSurface);
  t.cursor = color(colors.primary);
  return t;
}

QPalette Theme::palette() const {
  const ColorScheme& c = colors;
  QPalette p;
  // Active and Inactive get the same colours, so a window's widgets do not change colour when it
  // loses focus.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Window, color(c.surface));
    p.setColor(group, QPalette::WindowText, color(c.onSurface));
    p.setColor(group, QPalette::Base, color(c.surface));
    p.setColor(group, QPalette::AlternateBase, color(c.surfaceContainerLow));
    p.setColor(group, QPalette::Text, color(c.onSurface));
    p.setColor(group, QPalette::PlaceholderText, color(c.onSurfaceVariant));
    p.setColor(group, QPalette::Button, color(c.surface));
    p.setColor(group, QPalette::ButtonText, color(c.primary));
    p.setColor(group, QPalette::BrightText, color(c.error));
    p.setColor(group, QPalette::Highlight, blend(c.surface, c.primary, selection_opacity));
    p.setColor(group, QPalette::HighlightedText, color(c.onSurface));
    p.setColor(group, QPalette::Link, color(c.primary));
    p.setColor(group, QPalette::LinkVisited, color(c.tertiary));
    p.setColor(group, QPalette::ToolTipBase, color(c.inverseSurface));
    p.setColor(group, QPalette::ToolTipText, color(c.inverseOnSurface));
    p.setColor(group, QPalette::Light, color(c.surfaceContainerLowest));
    p.setColor(group, QPalette::Midlight, color(c.surfaceContainerHigh));
    p.setColor(group, QPalette::Mid, color(c.outlineVariant));
    p.setColor(group, QPalette::Dark, color(c.outline));
    p.setColor(group, QPalette::Shadow, color(c.shadow));
  }
  // Must come after the loop, which has just given the Disabled group the normal colours. Only
  // these three text roles are replaced; ButtonText thus loses its primary hue when disabled,
  // while the other roles look as they do when enabled.
  const QColor disabled = blend(c.surface, c.onSurface, disabled_content_opacity);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, disabled);
  return p;
}

}  // namespace parvola::theme
