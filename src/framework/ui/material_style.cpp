/*
 * Draws and measures menus, tooltips and scroll bars from a theme and leaves other controls to
 * Qt's Fusion style. Polishing a menu or tooltip sets its font and palette and, before its native
 * window exists, decides whether it is translucent; metrics, masks and painting later read that
 * attribute from the widget, so they agree with each other. A translucent menu is larger than its
 * visible container by a margin that holds a painted shadow, while an opaque popup is cut to shape
 * by a mask. The style also filters the application's events to show plain-text tooltips wrapped
 * to the theme's width. Rendered menu shadows are cached in the style.
 */
#include "framework/ui/material_style.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <vector>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace parvola::ui {
namespace {

// Rounds to the nearest pixel, halves away from zero: 2.5 gives 3, where a plain cast would give
// 2.
int px(qreal logical) { return static_cast<int>(std::lround(logical)); }

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with opacity
// 0.38 ends at 0.19.
QColor with_alpha(QColor color, qreal opacity) {
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

#if QT_CONFIG(xcb)
// Whether a compositing manager runs on the X screen: it owns the selection
// _NET_WM_CM_S<screen> for as long as it composes.
bool x11_compositing(xcb_connection_t* connection) {
  // The screen number follows a dot after the last colon: ":0.1" means screen 1. A dot before the
  // colon belongs to the host name, so "my.host:0" stays at screen 0, as does an unset DISPLAY.
  int screen = 0;
  const QByteArray display = qgetenv("DISPLAY");
  if (const int dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':')) {
    screen = std::atoi(display.constData() + dot + 1);
  }
  const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
  // The argument 1 asks for the atom only if it exists, so the query does not create it on the
  // server. The reply is allocated by xcb and has to be freed here; a null reply counts as no
  // compositing manager.
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.constData()), nullptr);
  if (!atom) return false;
  const xcb_atom_t selection = atom->atom;
  std::free(atom);
  if (selection == XCB_ATOM_NONE) return false;  // never interned: no manager ever took it
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
  if (!owner) return false;
  const bool owned = owner->owner != XCB_NONE;
  std::free(owner);
  return owned;
}
#endif

// Whether the window system composes translucent top-level windows over
// what lies below them. Offscreen and X11 without a compositing manager do
// not (what a translucent window leaves unpainted shows black there);
// Windows does, but draws a popup's shadow itself.
bool window_system_composes_translucency() {
  const QString platform = QGuiApplication::platformName();
  // A prefix test, because Wayland platform names come with suffixes too, such as "wayland-egl".
  if (platform.startsWith(QLatin1String("wayland"))) return true;
#if QT_CONFIG(xcb)
  if (platform == QLatin1String("xcb")) {
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
      return x11_compositing(x11->connection());
  }
#endif
  // Windows ends here as well, so with automatic popups its menus stay opaque and keep the
  // platform's shadow.
  return false;
}

// Whether the platform gives a popup a shadow of its own.
bool platform_shadows_popups() { return QGuiApplication::platformName() == QLatin1String("windows"); }

// QTipLabel is private to Qt and cannot be named in a cast, so it is recognised by its class name.
// It derives from QLabel, which polish() relies on.
bool is_tooltip(const QWidget* widget) { return widget && widget->inherits("QTipLabel"); }

// The attribute set while polishing is the one record of how a popup was made. Metrics, masks and
// painting ask this instead of translucent_popups(), whose answer may change while the popup
// lives.
bool translucent(const QWidget* widget) { return widget && widget->testAttribute(Qt::WA_TranslucentBackground); }

QPainterPath rounded(const QRectF& rect, qreal radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

// A mask for an opaque popup with rounded corners.
QRegion rounded_mask(const QRect& rect, qreal radius) {
  // A region is made of whole pixels, so these corners have hard edges; translucent popups get
  // smooth ones by painting instead.
  return QRegion(rounded(rect, radius).toFillPolygon().toPolygon());
}

// "&Copy" without its mnemonic marker ("&&" is a literal "&").
QString without_mnemonic(const QString& text) {
  QString plain;
  plain.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Skips the marker and takes the character after it unseen, so "Save && &Close" gives "Save &
    // Close". A lone "&" at the very end has nothing to mark and is kept.
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    plain += text[i];
  }
  return plain;
}

// Three passes of a box blur of `radius` px approach a Gaussian blur of
// standard deviation sqrt(radius * (radius + 1)), in place, on an 8-bit
// alpha image.
void blur_alpha(QImage& image, int radius) {
  if (radius <= 0) return;
  const int w = image.width();
  const int h = image.height();
  const int window = 2 * radius + 1;
  // Holds a copy of the row or column being blurred: the pass writes its results in place, and the
  // sliding sum still needs the values from before.
  std::vector<int> line(static_cast<std::size_t>(std::max(w, h)));
  auto pass = [&](int count, int length, auto&& at) {
    for (int n = 0; n < count; ++n) {
      for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = at(n, i);
      int sum = 0;
      // The sum starts as the window centred on pixel 0. Pixels beyond the image count as 0, so
      // the shadow fades towards the edges.
      for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? line[static_cast<std::size_t>(i)] : 0;
      for (int i = 0; i < length; ++i) {
        at(n, i) = static_cast<uchar>(sum / window);
        // Slides the window by one: the pixel leaving on the left is taken off and the one
        // entering on the right is added, which makes the cost independent of the radius. With
        // radius 1, after pixel 0 (pixels 0 and 1 summed) pixel 2 enters and nothing leaves yet.
        const int out = i - radius;
        const int in = i + radius + 1;
        if (out >= 0) sum -= line[static_cast<std::size_t>(out)];
        if (in < length) sum += line[static_cast<std::size_t>(in)];
      }
    }
  };
  uchar* bits = image.bits();
  // Scan lines are padded to 4 bytes: an image 5 px wide has a stride of 8, so rows cannot be
  // stepped by width.
  const qsizetype stride = image.bytesPerLine();
  for (int round = 0; round < 3; ++round) {
    // A box blur separates into rows and columns, so each round runs one pass along each instead
    // of summing whole squares.
    pass(h, w, [&](int y, int x) -> uchar& { return bits[y * stride + x]; });
    pass(w, h, [&](int x, int y) -> uchar& { return bits[y * stride + x]; });
  }
}

// A rounded rectangle's soft shadow as alpha, in an image of `canvas`
// device px: `shape` spread by `spread` and blurred with standard deviation
// `sigma` (all in device px).
QImage shadow_layer(QSize canvas, const QRectF& shape, qreal radius, qreal spread, qreal sigma) {
  QImage alpha(canvas, QImage::Format_Alpha8);
  // A new QImage has undefined contents, and the blur would spread whatever is there.
  alpha.fill(0);
  {
    // The painter lives in a block of its own so that it has finished with the image before the
    // blur writes to its bits.
    QPainter painter(&alpha);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The corner radius grows with the spread, which keeps the corners concentric with those of
    // the shape.
    const QRectF spread_shape = shape.adjusted(-spread, -spread, spread, spread);
    painter.drawRoundedRect(spread_shape, radius + spread, radius + spread);
  }
  // Solves radius * (radius + 1) = sigma² for the box radius. Sigma 2 gives (sqrt(17) - 1) / 2 =
  // 1.56, rounded to 2; sigma 0 gives 0, which leaves the image sharp.
  blur_alpha(alpha, static_cast<int>(std::lround((std::sqrt(1 + 4 * sigma * sigma) - 1) / 2)));
  return alpha;
}

}  // namespace

// The proxy style takes ownership of the Fusion style it is given.
MaterialStyle::MaterialStyle(theme::Theme theme, PopupBackground popups)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), theme_(std::move(theme)), popups_(popups) {}

void MaterialStyle::apply_to_application(const theme::Theme& theme) {
  // Setting a style polishes the application's widgets again, so an equal theme is left in place.
  if (const auto* current = qobject_cast<const MaterialStyle*>(QApplication::style());
      current && current->theme() == theme) {
    return;
  }
  // QApplication takes ownership of the new style and disposes of the one it replaces.
  QApplication::setStyle(new MaterialStyle(theme));
}

bool MaterialStyle::translucent_popups() const {
  switch (popups_) {
    case PopupBackground::translucent:
      return true;
    case PopupBackground::opaque:
      return false;
    case PopupBackground::automatic:
      break;
  }
  // Asked afresh on each call, so a compositing manager that starts or stops is noticed by the
  // popups polished afterwards.
  return window_system_composes_translucency();
}

// Serves as the menu's panel width, as the inset of the painted container and as the inset of the
// shape in the shadow image. These have to stay the same value, or items, background and shadow
// would drift apart.
int MaterialStyle::menu_shadow_margin() const {
  // The ambient layer (see menu_shadow()) reaches farthest: its spread,
  // three deviations of its blur, and its offset down.
  const qreal e = theme_.menu.elevation;
  return static_cast<int>(std::ceil(2 * e / 3 + 2 * e + 2 * e / 3));
}

QString MaterialStyle::wrap_to_width(const QString& text, const QFont& font, qreal width, int max_lines) {
  // Both limits are raised to at least 1. With max_lines at 1 or more, a cut can happen only once
  // there is a line, which lines.back() below depends on.
  width = std::max<qreal>(width, 1);
  max_lines = std::max(max_lines, 1);
  QStringList lines;
  bool cut = false;
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    // Text left over when the lines are used up counts as cut, even if it is a blank paragraph:
    // "a\n" with one line allowed becomes "a…".
    if (lines.size() == max_lines) {
      cut = true;
      break;
    }
    if (paragraph.isEmpty()) {
      // Blank lines in the text are kept as they are and count towards the limit.
      lines << QString();
      continue;
    }
    QTextLayout layout(paragraph, font);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // A valid line beyond the limit proves that the paragraph goes on, so the text is marked as
      // cut before that line is laid out.
      if (lines.size() == max_lines) {
        cut = true;
        break;
      }
      line.setLineWidth(width);
      // The blanks at a break belong to the line before it and are dropped here. One character is
      // left in any case, so a line of nothing but blanks does not become empty.
      QString part = paragraph.mid(line.textStart(), line.textLength());
      while (part.size() > 1 && part.back().isSpace()) part.chop(1);
      lines << part;
    }
    layout.endLayout();
  }
  if (cut) {
    // The last line makes room for the "…" that says there is more.
    const QFontMetricsF metrics(font);
    const QString ellipsis(QChar(0x2026));
    QString& last = lines.back();
    while (!last.isEmpty() && metrics.horizontalAdvance(last + ellipsis) > width) {
      // A character outside the basic plane takes two UTF-16 units; both go together, so that no
      // half of a pair is left before the ellipsis. If nothing fits, the line ends up as the
      // ellipsis alone.
      last.chop(last.size() > 1 && last.back().isLowSurrogate() ? 2 : 1);
    }
    last += ellipsis;
  }
  return lines.join(QLatin1Char('\n'));
}

void MaterialStyle::polish(QWidget* widget) {
  // The base style goes first, so that the theme's fonts, palettes and attributes set below have
  // the last word.
  QProxyStyle::polish(widget);
  if (auto* menu = qobject_cast<QMenu*>(widget)) {
    style_menu(*menu);
  } else if (is_tooltip(widget)) {
    style_tooltip(*static_cast<QLabel*>(widget));
  } else if (qobject_cast<QScrollBar*>(widget)) {
    widget->setAttribute(Qt::WA_Hover);  // the thumb widens under the pointer
  }
}

void MaterialStyle::unpolish(QWidget* widget) { QProxyStyle::unpolish(widget); }

void MaterialStyle::polish(QApplication* application) {
  QProxyStyle::polish(application);
  // A filter on the application sees the events of its widgets before they do, so tooltips are
  // handled without touching each widget.
  application->installEventFilter(this);
}

void MaterialStyle::unpolish(QApplication* application) {
  // Undoes polish() in reverse order. When one style replaces another, the old one thereby stops
  // answering tooltip events.
  application->removeEventFilter(this);
  QProxyStyle::unpolish(application);
}

void MaterialStyle::style_menu(QMenu& menu) const {
  const theme::MenuStyle& style = theme_.menu;
  // Translucency has to be chosen before the native window exists.
  if (!menu.testAttribute(Qt::WA_WState_Created) && translucent_popups()) {
    // Set before the minimum width is worked out at the end, since pixelMetric() reads this
    // attribute. A menu whose window already exists skips this and keeps the background it has.
    menu.setAttribute(Qt::WA_TranslucentBackground);
    // The shadow is ours; a platform that casts its own would cast it round
    // the whole window, margins included.
    if (platform_shadows_popups()) menu.setWindowFlag(Qt::NoDropShadowWindowHint);
  }
  menu.setFont(style.label_style.font());
  // Starts from the menu's own palette, so the roles not set here keep their colours.
  QPalette palette = menu.palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Window, style.container);
    palette.setColor(group, QPalette::Base, style.container);
    palette.setColor(group, QPalette::WindowText, style.label);
    palette.setColor(group, QPalette::Text, style.label);
    palette.setColor(group, QPalette::ButtonText, style.label);
  }
  // A disabled menu keeps its container colour; what changes is the text.
  palette.setColor(QPalette::Disabled, QPalette::Window, style.container);
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, style.label_disabled);
  }
  menu.setPalette(palette);
  // The theme's minimum is for the visible container, so the shadow margin is added on both sides:
  // 112 with a margin of 10 gives 132. An opaque menu has no margin and stays at 112.
  menu.setMinimumWidth(px(style.min_width) + 2 * pixelMetric(PM_MenuPanelWidth, nullptr, &menu));
}

void MaterialStyle::style_tooltip(QLabel& label) const {
  const theme::TooltipStyle& style = theme_.tooltip;
  // As with menus, translucency can be chosen only before the native window is created; otherwise
  // the label is masked and filled.
  if (!label.testAttribute(Qt::WA_WState_Created) && translucent_popups()) {
    label.setAttribute(Qt::WA_TranslucentBackground);
  }
  const QFont font = style.label_style.font();
  label.setFont(font);
  QPalette palette = label.palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::ToolTipBase, style.container);
    palette.setColor(group, QPalette::ToolTipText, style.label);
    palette.setColor(group, QPalette::Window, style.container);
    palette.setColor(group, QPalette::WindowText, style.label);
  }
  label.setPalette(palette);
  // A tooltip label keeps a margin of 1 px (and no frame: see
  // PM_ToolTipLabelFrameWidth) round its text, and an indent of 1 px before
  // it; the contents margins make up the rest of the padding. One line
  // stands in the middle of the minimum height.
  const int horizontal = px(style.horizontal_padding);
  const int line = QFontMetrics(font).height();
  // The larger of the theme's padding and the space that centres one line in the minimum height,
  // rounded up. With a height of 24 and a line of 16 that is (24 - 16 + 1) / 2 = 4; several lines
  // grow the label beyond the minimum and keep this padding.
  const int vertical = std::max(px(style.vertical_padding), (px(style.min_height) - line + 1) / 2);
  // Takes off what the label adds itself: margin and indent on the left, the margin alone on the
  // other sides. A horizontal padding of 8 becomes 6 on the left and 7 on the right.
  label.setContentsMargins(horizontal - 2, vertical - 1, horizontal - 1, vertical - 1);
  label.setMinimumSize(px(style.min_width), px(style.min_height));
  label.setMaximumWidth(px(style.max_width));
}

bool MaterialStyle::eventFilter(QObject* watched, QEvent* event) {
  // A plain-text tooltip of a widget: shown as Qt shows it, its text
  // broken into lines that fit the tooltip's width.
  if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  const QString tip = widget->toolTip();
  // Returning false leaves the event to Qt. Rich text is laid out by its own markup, and breaking
  // it into lines here could split tags.
  if (tip.isEmpty() || Qt::mightBeRichText(tip)) return false;
  const auto* help = static_cast<QHelpEvent*>(event);
  const QScreen* screen = QGuiApplication::screenAt(help->globalPos());
  // screenAt() gives null for a point outside every screen; the widget's own screen then stands
  // in.
  if (!screen) screen = widget->screen();
  const theme::TooltipStyle& style = theme_.tooltip;
  // A screen narrower than the theme's maximum limits the width further.
  const qreal width = std::min<qreal>(style.max_width, screen ? screen->availableGeometry().width() : style.max_width);
  // One px less than the room inside the padding: Qt adds one to the width.
  // As many lines as the screen has room for.
  const QFont font = style.label_style.font();
  const QFontMetricsF metrics(font);
  // Follows the vertical padding of style_tooltip(), in fractions and with one pixel to spare for
  // the rounding done there.
  const qreal padding = std::max(style.vertical_padding, (style.min_height - metrics.height()) / 2) + 1;
  // Without a screen the height is practically unlimited.
  const qreal height = screen ? screen->availableGeometry().height() : std::numeric_limits<int>::max();
  // The cast drops a partial line: a height of 1080 with padding 5 and line spacing 16 gives 1070
  // / 16 = 66.9, so 66 lines. A result below 1 is raised to 1 by wrap_to_width().
  const int max_lines = static_cast<int>((height - 2 * padding) / metrics.lineSpacing());
  // With a width of 200 and a padding of 8 the text is wrapped at 200 - 16 - 1 = 183 px.
  const QString lines = wrap_to_width(tip, font, width - 2 * style.horizontal_padding - 1, max_lines);
  // Comes before the search below, because the label may not exist until the tooltip is shown.
  QToolTip::showText(help->globalPos(), lines, widget, QRect(), widget->toolTipDuration());
  // Screen readers read what the tooltip says, not how its lines break.
  for (QWidget* shown : QApplication::topLevelWidgets()) {
    // QToolTip does not hand out its label, so it is looked for among the top-level windows. The
    // comparison avoids announcing a name that has not changed.
    if (is_tooltip(shown) && shown->isVisible() && shown->accessibleName() != tip) shown->setAccessibleName(tip);
  }
  // Consumes the event; otherwise Qt would go on to show the tooltip with its unwrapped text.
  return true;
}

int MaterialStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_MenuPanelWidth:
      // QMenu keeps its items inside this width, which leaves the margin round them free for the
      // shadow. A null widget counts as opaque and gives 0.
      return translucent(widget) ? menu_shadow_margin() : 0;
    case PM_MenuHMargin:
      return 0;
    case PM_MenuVMargin:
      return px(theme_.menu.vertical_padding);
    case PM_SmallIconSize:
      // Applies to menus alone; other widgets fall through to Fusion's icon size.
      if (qobject_cast<const QMenu*>(widget)) return px(theme_.menu.icon_size);
      break;
    case PM_ToolTipLabelFrameWidth:
      return 0;
    case PM_ScrollBarExtent:
      return px(theme_.scroll_bar.thickness);
    case PM_ScrollBarSliderMin:
      return px(theme_.scroll_bar.min_thumb_length);
    default:
      break;
  }
  return QProxyStyle::pixelMetric(metric, option, widget);
}

int MaterialStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* data) const {
  switch (hint) {
    case SH_UnderlineShortcut:
      // No mnemonic underlines, in line with draw_menu_item(), which strips the markers from its
      // labels.
      return 0;
    case SH_Menu_Mask:
    case SH_ToolTip_Mask: {
      // Opaque popups are cut to their rounded shape.
      if (translucent(widget) || !option) return 0;
      // The result goes into the caller's object. If none of the right type was passed, 0 says
      // that there is no mask.
      auto* mask = qstyleoption_cast<QStyleHintReturnMask*>(data);
      if (!mask) return 0;
      const qreal radius = hint == SH_Menu_Mask ? theme_.menu.corner_radius : theme_.tooltip.corner_radius;
      mask->region = rounded_mask(option->rect, radius);
      // A nonzero result tells Qt that the region has been filled in and is to be used.
      return 1;
    }
    case SH_ToolTipLabel_Opacity:
      // Fully opaque, so the tooltip shows the theme's colours unmixed.
      return 255;
    case SH_ScrollBar_Transient:
      // Scroll bars keep their own strip beside the contents and do not fade out when idle.
      return 0;
    default:
      break;
  }
  return QProxyStyle::styleHint(hint, option, widget, data);
}

QSize MaterialStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                      const QWidget* widget) const {
  if (type == CT_MenuItem) {
    if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
      const theme::MenuStyle& style = theme_.menu;
      if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        // The line with its spacing above and below: spacing 8 and thickness 1 give a height of
        // 17. draw_menu_item() puts the line at the same spacing from the top.
        return {size.width(), px(2 * style.divider_spacing + style.divider_thickness)};
      }
      // The label as the menu measured it, its padding, and room for the
      // leading slot, the shortcut (whose width the menu adds) and a
      // submenu's arrow.
      int width = size.width() + 2 * px(style.horizontal_padding);
      // Both values describe the whole menu, so every item reserves the slot once one item needs
      // it, and the labels line up. draw_menu_item() tests the same condition; changing one
      // without the other would cut labels short or leave gaps.
      if (item->maxIconWidth > 0 || item->menuHasCheckableItems) width += px(style.icon_size + style.gap);
      if (item->text.contains(QLatin1Char('\t'))) width += px(style.gap);
      // With an icon of 24 and a gap of 12, the arrow takes 36 px more, the same amount that
      // draw_menu_item() takes from the right edge.
      if (item->menuItemType == QStyleOptionMenuItem::SubMenu) width += px(style.gap + style.icon_size);
      return {width, px(style.row_height)};
    }
  }
  return QProxyStyle::sizeFromContents(type, option, size, widget);
}

QRect MaterialStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                    const QWidget* widget) const {
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (control != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(control, option, part, widget);
  // No arrows: the groove is the whole bar, and the thumb moves along it.
  const bool horizontal = bar->orientation == Qt::Horizontal;
  const QRect area = bar->rect;
  const int length = horizontal ? area.width() : area.height();
  int thumb = length;
  // Widened to 64 bits first, since the distance between two extreme int values does not fit into
  // an int.
  const qint64 range = qint64(bar->maximum) - bar->minimum;
  if (range > 0) {
    // The thumb is to the bar as the page is to the whole contents: a length of 200, a range of
    // 900 and a page of 100 give 200 * 100 / 1000 = 20. With no range the thumb keeps the full
    // length set above.
    thumb = static_cast<int>(qint64(length) * bar->pageStep / (range + bar->pageStep));
    // On a bar shorter than the minimum thumb, the lower bound falls to the bar's length;
    // std::clamp needs its lower bound not to exceed the upper.
    thumb = std::clamp(thumb, std::min(length, px(theme_.scroll_bar.min_thumb_length)), length);
  }
  // Maps the slider position to the room the thumb can move in. For a length of 200 and a thumb of
  // 24, the middle of the range lands at 176 / 2 = 88.
  const int start =
      sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - thumb, bar->upsideDown);
  auto along = [&](int from, int size) {
    return horizontal ? QRect(area.left() + from, area.top(), size, area.height())
                      : QRect(area.left(), area.top() + from, area.width(), size);
  };
  QRect rect;
  switch (part) {
    case SC_ScrollBarGroove:
      rect = area;
      break;
    case SC_ScrollBarSlider:
      rect = along(start, thumb);
      break;
    case SC_ScrollBarSubPage:
      rect = along(0, start);
      break;
    case SC_ScrollBarAddPage:
      // The rest after the thumb, so the two page areas and the thumb fill the bar without
      // overlap: 88 + 24 + 88 = 200.
      rect = along(start + thumb, length - start - thumb);
      break;
    default:
      return {};  // the arrows and the first/last buttons take no room
  }
  // Horizontal bars are mirrored in right-to-left layouts; for vertical ones the direction makes
  // no difference.
  return horizontal ? visualRect(bar->direction, area, rect) : rect;
}

void MaterialStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const {
  switch (element) {
    case PE_PanelMenu:
      draw_menu_panel(*option, *painter, widget);
      return;
    case PE_FrameMenu:
      return;  // the panel is the whole menu
    case PE_PanelTipLabel: {
      const theme::TooltipStyle& style = theme_.tooltip;
      painter->save();
      // Smooth corners need see-through pixels behind them, so they are painted only on a
      // translucent label.
      if (translucent(widget)) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(style.container);
        painter->drawRoundedRect(QRectF(option->rect), style.corner_radius, style.corner_radius);
      } else {
        painter->fillRect(option->rect, style.container);  // the mask rounds the corners
      }
      painter->restore();
      return;
    }
    default:
      break;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void MaterialStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
  switch (element) {
    case CE_MenuItem:
      draw_menu_item(*option, *painter);
      return;
    case CE_MenuEmptyArea:
      return;  // the panel has painted it
    default:
      break;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

void MaterialStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                       const QWidget* widget) const {
  if (control == CC_ScrollBar) {
    draw_scroll_bar(*option, *painter);
    return;
  }
  QProxyStyle::drawComplexControl(control, option, painter, widget);
}

// Returns a reference into the cache, which a later call may clear, so the caller should draw the
// image before asking for another.
const QImage& MaterialStyle::menu_shadow(QSize size, qreal device_pixel_ratio) const {
  // The ratio enters the key as whole hundredths (1.25 becomes 125), so that tiny floating-point
  // differences do not miss the cache.
  const auto key = std::make_tuple(size.width(), size.height(), px(device_pixel_ratio * 100));
  if (auto found = shadows_.find(key); found != shadows_.end()) return found->second;
  if (shadows_.size() >= 16) shadows_.clear();  // menus come in few sizes

  // Material's elevation as two layers under the container: a key shadow
  // close under it and a wider, fainter ambient one, both a little lower
  // than the container, more so the higher it stands.
  const theme::MenuStyle& style = theme_.menu;
  const qreal dpr = device_pixel_ratio;
  const qreal e = style.elevation;
  const int margin = menu_shadow_margin();
  // The layers are made in device pixels, so the shadow stays sharp on scaled screens. At a ratio
  // of 1.5, a menu 200 wide with a margin of 10 gets a canvas 300 wide and a shape 270 wide that
  // starts at 15.
  const QSize canvas(static_cast<int>(std::ceil(size.width() * dpr)), static_cast<int>(std::ceil(size.height() * dpr)));
  const QRectF shape(margin * dpr, margin * dpr, (size.width() - 2 * margin) * dpr, (size.height() - 2 * margin) * dpr);
  const qreal radius = style.corner_radius * dpr;
  // At elevation 3 and ratio 1, the key layer sits 1 px lower with a blur of 1, while the ambient
  // one is spread by 2, sits 2 px lower and has a blur of 3.
  const QImage key_layer = shadow_layer(canvas, shape.translated(0, e / 3 * dpr), radius, 0, e / 3 * dpr);
  const QImage ambient = shadow_layer(canvas, shape.translated(0, 2 * e / 3 * dpr), radius, 2 * e / 3 * dpr, e * dpr);
  constexpr qreal key_opacity = 0.30;
  constexpr qreal ambient_opacity = 0.15;

  // Left unfilled, because the loops below write every pixel.
  QImage shadow(canvas, QImage::Format_ARGB32_Premultiplied);
  const QColor color = style.shadow;
  for (int y = 0; y < canvas.height(); ++y) {
    const uchar* k = key_layer.constScanLine(y);
    const uchar* a = ambient.constScanLine(y);
    auto* out = reinterpret_cast<QRgb*>(shadow.scanLine(y));
    for (int x = 0; x < canvas.width(); ++x) {
      // The two layers over each other.
      const qreal alpha = 1 - (1 - key_opacity * k[x] / 255.0) * (1 - ambient_opacity * a[x] / 255.0);
      // Transparencies multiply, so where both layers are full the result is 1 - 0.7 * 0.85 =
      // 0.405, not the sum 0.45. The alpha of the theme's shadow colour then scales it.
      const qreal total = alpha * color.alphaF();
      // The format is premultiplied, so each colour channel has to be scaled by the alpha as well.
      out[x] = qRgba(qRound(color.red() * total), qRound(color.green() * total), qRound(color.blue() * total),
                     qRound(255 * total));
    }
  }
  // Makes the image draw at the menu's logical size; without it, it would appear enlarged on
  // scaled screens.
  shadow.setDevicePixelRatio(dpr);
  return shadows_.emplace(key, std::move(shadow)).first->second;
}

void MaterialStyle::draw_menu_panel(const QStyleOption& option, QPainter& painter, const QWidget* widget) const {
  const theme::MenuStyle& style = theme_.menu;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (translucent(widget)) {
    const int margin = menu_shadow_margin();
    const QRectF container = QRectF(option.rect).adjusted(margin, margin, -margin, -margin);
    // Drawn before the container, which then covers the middle of the shadow. The ratio comes from
    // the device painted on, so each screen gets a shadow at its own resolution.
    painter.drawImage(option.rect.topLeft(), menu_shadow(option.rect.size(), painter.device()->devicePixelRatioF()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.container);
    painter.drawRoundedRect(container, style.corner_radius, style.corner_radius);
  } else {
    // The mask rounds the corners; where the platform casts no shadow of
    // its own, an outline keeps the menu apart from the page under it.
    painter.fillRect(option.rect, style.container);
    if (!platform_shadows_popups()) {
      painter.setPen(QPen(style.outline, 1));
      painter.setBrush(Qt::NoBrush);
      // A 1 px pen is centred on its path; half a pixel inwards it covers exactly the outermost
      // row of pixels instead of being half cut off.
      painter.drawRoundedRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5), style.corner_radius,
                              style.corner_radius);
    }
  }
  painter.restore();
}

void MaterialStyle::draw_menu_item(const QStyleOption& option, QPainter& painter) const {
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(&option);
  if (!item || item->menuItemType == QStyleOptionMenuItem::EmptyArea) return;
  const theme::MenuStyle& style = theme_.menu;
  const QRect row = item->rect;
  painter.save();
  if (item->menuItemType == QStyleOptionMenuItem::Separator) {
    painter.fillRect(QRectF(row.left(), row.top() + style.divider_spacing, row.width(), style.divider_thickness),
                     style.divider);
    painter.restore();
    return;
  }
  const bool enabled = item->state & State_Enabled;
  if (enabled && (item->state & State_Selected)) {
    // Hover and press are one translucent colour over the container at different strengths.
    // Disabled items get neither.
    const qreal opacity = (item->state & State_Sunken) ? style.pressed_opacity : style.hover_opacity;
    painter.fillRect(row, with_alpha(style.state_layer, opacity));
  }
  const QColor label_color = enabled ? style.label : style.label_disabled;
  const QColor trailing_color = enabled ? style.trailing : style.label_disabled;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setLayoutDirection(item->direction);
  // Parts are placed left to right here and mirrored for right-to-left.
  auto place = [&](const QRect& rect) { return visualRect(item->direction, row, rect); };
  const int icon = px(style.icon_size);
  const int gap = px(style.gap);
  int left = row.left() + px(style.horizontal_padding);
  // QRect::right() is the last pixel inside the rectangle, so 1 is added to get the edge. From
  // here on, left and right close in on the room that remains for the label.
  int right = row.right() + 1 - px(style.horizontal_padding);
  const int icon_top = row.top() + (row.height() - icon) / 2;

  if (item->maxIconWidth > 0 || item->menuHasCheckableItems) {
    const QRect slot = place(QRect(left, icon_top, icon, icon));
    // A checked item shows its mark in place of its icon, as they share the slot.
    if (item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked) {
      painter.setPen(QPen(label_color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      if (item->checkType == QStyleOptionMenuItem::Exclusive) {
        painter.setBrush(label_color);
        // A radius of a sixth of the icon size: 4 px for an icon of 24.
        painter.drawEllipse(QRectF(slot).center(), icon / 6.0, icon / 6.0);
      } else {
        const QPointF o = slot.topLeft();
        // The tick's points lie on a 24-unit grid and scale with the icon size; the submenu arrow
        // below uses the same grid.
        const qreal u = icon / 24.0;
        painter.drawPolyline(
            QPolygonF{o + QPointF(5 * u, 12 * u), o + QPointF(10 * u, 17 * u), o + QPointF(19 * u, 7 * u)});
      }
    } else if (!item->icon.isNull()) {
      item->icon.paint(&painter, slot, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
    }
    // Moves on even if this item has drawn nothing in the slot, which keeps its label in line with
    // the others.
    left += icon + gap;
  }
  if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
    const QRect slot = place(QRect(right - icon, icon_top, icon, icon));
    const QPointF o = slot.topLeft();
    const qreal u = icon / 24.0;
    const bool rtl = item->direction == Qt::RightToLeft;
    painter.setPen(QPen(trailing_color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The arrow points to the side on which the submenu opens. place() mirrors the slot but not
    // what is drawn in it, so the points are swapped here: the tip moves from 15 to 9.
    painter.drawPolyline(QPolygonF{o + QPointF((rtl ? 14 : 10) * u, 7 * u), o + QPointF((rtl ? 9 : 15) * u, 12 * u),
                                   o + QPointF((rtl ? 14 : 10) * u, 17 * u)});
    right -= icon + gap;
  }

  // A tab separates the label from the shortcut text; without one the whole text is the label.
  const qsizetype tab = item->text.indexOf(QLatin1Char('\t'));
  const QString label = without_mnemonic(tab < 0 ? item->text : item->text.left(tab));
  const QString shortcut = tab < 0 ? QString() : item->text.mid(tab + 1);
  painter.setFont(item->font);
  const QFontMetrics metrics(item->font);
  // visualAlignment() swaps left for right in right-to-left menus and marks the result as
  // absolute, so the painter does not swap it back.
  const int align =
      static_cast<int>(visualAlignment(item->direction, Qt::AlignLeft)) | Qt::AlignVCenter | Qt::TextSingleLine;
  if (!shortcut.isEmpty()) {
    const int width = metrics.horizontalAdvance(shortcut);
    painter.setPen(trailing_color);
    painter.drawText(place(QRect(right - width, row.top(), width, row.height())), align, shortcut);
    // The shortcut is placed first and keeps its full width; the label gets what is left.
    right -= width + gap;
  }
  // Never less than zero wide, even if padding, slots and shortcut use up the row.
  const QRect label_rect = place(QRect(left, row.top(), std::max(0, right - left), row.height()));
  painter.setPen(label_color);
  painter.drawText(label_rect, align, metrics.elidedText(label, Qt::ElideRight, label_rect.width()));
  painter.restore();
}

void MaterialStyle::draw_scroll_bar(const QStyleOptionComplex& option, QPainter& painter) const {
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(&option);
  // With nothing to scroll, no thumb is drawn.
  if (!bar || bar->maximum <= bar->minimum) return;
  const theme::ScrollBarStyle& style = theme_.scroll_bar;
  // Uses the rectangle that also serves for hit testing, so the thumb is painted where the pointer
  // can take hold of it.
  const QRect thumb = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, nullptr);
  if (thumb.isEmpty()) return;
  // The bar is also sunken while its page area is pressed, so the active part is checked as well.
  const bool dragged = (bar->state & State_Sunken) && (bar->activeSubControls & SC_ScrollBarSlider);
  // The thumb keeps its hover width during a drag, even when the pointer has left the bar.
  const bool hovered = dragged || (bar->state & State_MouseOver);
  const qreal width = hovered ? style.thumb_hover_width : style.thumb_width;
  QColor color = dragged ? style.thumb_pressed : hovered ? style.thumb_hover : style.thumb;
  if (!(bar->state & State_Enabled)) color = with_alpha(color, 0.38);
  // Across the bar the thumb stands in the middle of its thickness.
  QRectF shape = QRectF(thumb);
  if (bar->orientation == Qt::Horizontal) {
    // The top is set first, while the centre is still that of the full thickness; setHeight() then
    // fixes the lower edge. In a bar 12 px thick, a thumb of 6 runs from 3 to 9.
    shape.setTop(shape.center().y() - width / 2);
    shape.setHeight(width);
  } else {
    shape.setLeft(shape.center().x() - width / 2);
    shape.setWidth(width);
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  // A radius of half the width makes the ends semicircles.
  painter.drawRoundedRect(shape, width / 2, width / 2);
  painter.restore();
}

}  // namespace parvola::ui
