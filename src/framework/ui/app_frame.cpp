/*
 * Turns the frame's settings into a themed page stack and into effects on the window and the
 * process. The state keeps these apart: build() only describes the tree, while apply_to_process()
 * does the outside work and remembers the theme and title it last applied. Route notices only ask
 * for a rebuild, whereas a palette change applies the effects and then rebuilds. Theme and locale
 * choices live in the component, so both paths ask it and get the same answer.
 */
#include "framework/ui/app_frame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QShortcut>

#include "framework/async/subscription.h"
#include "framework/ui/material_style.h"
#include "framework/ui/theme_scope.h"

namespace parvola::ui {
namespace {

QLocale us_english() { return QLocale(QLocale::English, QLocale::UnitedStates); }

// Tells the frame when the platform's palette (its appearance) changes.
class AppearanceWatcher final : public QObject {
 public:
  explicit AppearanceWatcher(std::function<void()> changed) : changed_(std::move(changed)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ApplicationPaletteChange) changed_();
    // The event is only observed: the base filter returns false, so the window still receives it.
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> changed_;
};

class AppFrameState final : public State<AppFrame> {
 public:
  void init_state() override {
    listen(component().settings().routing);
    if (QWidget* window = context().window()) {
      watcher_ = std::make_unique<AppearanceWatcher>([this] {
        // Both calls are needed: the first restyles the window and application, the second
        // rebuilds the tree under the newly selected theme.
        apply_to_process();
        set_state();
      });
      window->installEventFilter(watcher_.get());
      // The window is the shortcut's parent and may delete it before this state is disposed of.
      back_ = new QShortcut(QKeySequence::Back, window);
      QObject::connect(back_, &QShortcut::activated, back_, [this] { back(); });
    }
    apply_to_process();
  }

  void did_update_component(const Component& old) override {
    // Compares pointers, not contents: another routing object means a new subscription even if it
    // yields the same pages.
    if (static_cast<const AppFrame&>(old).settings().routing != component().settings().routing) {
      listen(component().settings().routing);
    }
    // Runs even when the routing is unchanged, since the title, themes or locales may differ.
    apply_to_process();
  }

  ComponentPtr build(BuildContext&) override {
    const auto& frame = component();
    const auto& settings = frame.settings();
    const theme::Theme& theme = frame.select_theme(platform_appearance());
    std::vector<Page> pages = settings.routing ? settings.routing->pages() : std::vector<Page>{};
    return theme_scope(theme, page_stack(pages, settings.page_transition));
  }

  void dispose() override {
    (void)subscription_.cancel();
    // The callbacks capture `this`, so the shortcut and the watcher must go before the state does.
    // If the window has already deleted the shortcut, the QPointer is null and the delete does
    // nothing.
    delete back_.data();
    watcher_.reset();
  }

 private:
  void listen(const std::shared_ptr<RoutingConfig>& routing) {
    (void)subscription_.cancel();
    // Without routing the state listens to nothing, and build() shows an empty list of pages.
    if (!routing) return;
    subscription_ = routing->changes().listen([this](const std::monostate&) { set_state(); });
  }

  // The settings' effects outside the tree: one locale for the whole
  // toolkit (no translations are ever loaded, so Qt's own texts stay in US
  // English), the application's style for what Qt draws itself (menus,
  // tooltips, scroll bars) from the theme, the window's title, locale and
  // palette, and the title handed to the title handler. Each is touched only
  // when it differs.
  void apply_to_process() {
    const auto& frame = component();
    const auto& settings = frame.settings();
    const theme::Theme& theme = frame.select_theme(platform_appearance());
    const QLocale locale = frame.resolve_locale(QLocale::system());
    if (QLocale() != locale) QLocale::setDefault(locale);
    MaterialStyle::apply_to_application(theme);
    if (QWidget* window = context().window()) {
      if (window->windowTitle() != settings.title) window->setWindowTitle(settings.title);
      if (window->locale() != locale) window->setLocale(locale);
      if (!applied_theme_ || *applied_theme_ != theme) window->setPalette(theme.palette());
    }
    applied_theme_ = theme;
    // The empty optional makes the first call send the title even if it is an empty string.
    if (!title_sent_ || *title_sent_ != settings.title) {
      // Recorded before the handler runs, so a handler that leads back here with the same title is
      // not called again.
      title_sent_ = settings.title;
      if (settings.on_title) settings.on_title(settings.title);
    }
  }

  void back() {
    if (const auto& routing = component().settings().routing) {
      // Nobody waits for the answer here; a failure reports itself.
      auto handled = routing->handle_back();
      (void)handled;
    }
  }

  async::Subscription subscription_;
  std::unique_ptr<AppearanceWatcher> watcher_;
  QPointer<QShortcut> back_;
  std::optional<theme::Theme> applied_theme_;
  std::optional<QString> title_sent_;
};

}  // namespace

AppFrame::AppFrame(AppFrameSettings settings) : settings_(std::move(settings)) {
  // Keeps the list non-empty, which resolve_locale() relies on when it falls back to front().
  if (settings_.locales.empty()) settings_.locales.push_back(us_english());
  themes_.light = settings_.theme;
  themes_.dark = settings_.dark_theme;
  themes_.high_contrast_light = settings_.high_contrast_theme;
  themes_.high_contrast_dark = settings_.high_contrast_dark_theme;
  themes_.mode = settings_.theme_mode;
}

std::unique_ptr<ComponentState> AppFrame::create_state() const { return std::make_unique<AppFrameState>(); }

const theme::Theme& AppFrame::select_theme(const theme::PlatformAppearance& appearance) const {
  return themes_.select(appearance);
}

// Two passes, so that an exact match later in the list beats a language match earlier in it. With
// en-US, en-GB and de-DE supported, en-GB yields en-GB, de-AT yields de-DE and fr-FR yields en-US.
QLocale AppFrame::resolve_locale(const QLocale& platform) const {
  for (const auto& supported : settings_.locales) {
    if (supported.language() == platform.language() && supported.territory() == platform.territory()) return supported;
  }
  for (const auto& supported : settings_.locales) {
    if (supported.language() == platform.language()) return supported;
  }
  return settings_.locales.front();
}

ComponentPtr app_frame(AppFrameSettings settings) { return std::make_shared<const AppFrame>(std::move(settings)); }

theme::PlatformAppearance platform_appearance() {
  const QPalette palette = QGuiApplication::palette();
  theme::PlatformAppearance appearance;
  // Text lighter than its background means a dark palette; equal lightness counts as light.
  appearance.brightness = palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness()
                              ? theme::Brightness::dark
                              : theme::Brightness::light;
  return appearance;
}

}  // namespace parvola::ui
