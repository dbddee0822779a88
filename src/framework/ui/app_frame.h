#pragma once

#include <QLocale>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/async/future.h"
#include "framework/theme/theme.h"
#include "framework/theme/theme_set.h"
#include "framework/ui/page_stack.h"
#include "framework/ui/routing_config.h"
#include "framework/ui/stateful_component.h"

namespace parvola::ui {

struct AppFrameSettings {
  /// Where the pages come from (the router). Required.
  std::shared_ptr<RoutingConfig> routing;
  /// The application's title: the window title, and handed to `on_title`.
  QString title;
  /// The light theme; the one used whenever no other theme applies.
  theme::Theme theme = {};
  std::optional<theme::Theme> dark_theme = std::nullopt;
  std::optional<theme::Theme> high_contrast_theme = std::nullopt;
  std::optional<theme::Theme> high_contrast_dark_theme = std::nullopt;
  /// system: follow the platform's brightness among the themes given.
  theme::ThemeMode theme_mode = theme::ThemeMode::system;
  /// The locales the application supports, preferred first. Empty means
  /// en-US.
  std::vector<QLocale> locales = {};
  /// Receives the title whenever it is set (the host's description of the
  /// application). Optional.
  std::function<void(const QString&)> on_title = {};
  /// The standard page transition: how long a new page cross-fades.
  std::chrono::milliseconds page_transition = kStandardPageTransition;
};

/// The application frame: shows the page stack that the routing
/// configuration yields (read again on each of its change notices), gives
/// the window its title, palette and locale, puts the theme above every
/// page, and passes back requests (QKeySequence::Back) to the routing
/// configuration.
///
/// The theme follows the platform's appearance through theme::ThemeSet; with
/// only a light theme given, that is the light theme in every case. A change
/// of theme (the platform switching appearance while another theme is given)
/// applies at once: there is no animated theme transition, since with one
/// theme there is nothing to animate and a cross-fade of every colour of the
/// theme would cost a rebuild of the whole tree per animation step. The
/// locale is the supported locale that best matches the platform, else the
/// first supported one; it becomes QLocale's default and the window's, and
/// no Qt translations are loaded, so the toolkit's texts stay US English.
///
/// What reaches beyond the tree (QLocale's default, the application's style
/// for what Qt draws itself, a MaterialStyle of the theme, the window's
/// title, locale and palette, the title handler) is applied when the frame
/// is mounted, when it takes new settings and when the platform's appearance
/// changes; a build only describes the page stack under the theme.
class AppFrame final : public StatefulComponent {
 public:
  explicit AppFrame(AppFrameSettings settings);

  [[nodiscard]] const AppFrameSettings& settings() const noexcept { return settings_; }
  [[nodiscard]] std::unique_ptr<ComponentState> create_state() const override;

  /// The theme the frame shows for `appearance`.
  [[nodiscard]] const theme::Theme& select_theme(const theme::PlatformAppearance& appearance) const;
  /// The supported locale for a platform locale.
  [[nodiscard]] QLocale resolve_locale(const QLocale& platform) const;

 private:
  AppFrameSettings settings_;
  theme::ThemeSet themes_;
};

[[nodiscard]] ComponentPtr app_frame(AppFrameSettings settings);

/// The platform's appearance as Qt reports it (a dark application palette
/// counts as dark).
[[nodiscard]] theme::PlatformAppearance platform_appearance();

}  // namespace parvola::ui
