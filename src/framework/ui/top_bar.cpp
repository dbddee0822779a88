/*
 * Builds the top bar as a plain widget with a horizontal layout and puts one title component in
 * it. The title is wrapped in TopBarTitle, which supplies its text style from the theme, while the
 * widget's own colour, height and padding go through apply_bar_style both at creation and on each
 * update. The layout has to be installed before that styling runs.
 */
#include "framework/ui/top_bar.h"

#include <QHBoxLayout>
#include <cmath>

#include "framework/ui/default_text_style.h"
#include "framework/ui/detail/fill.h"
#include "framework/ui/stateless_component.h"
#include "framework/ui/text.h"
#include "framework/ui/theme_scope.h"

namespace parvola::ui {
namespace {

// Puts the theme's title style above the title, so text in it takes the
// title-large style and the bar's title colour, ends in "…" where the bar is
// too short for it, and is a heading to screen readers.
class TopBarTitle final : public StatelessComponent {
 public:
  explicit TopBarTitle(ComponentPtr title) : title_(std::move(title)) {}
  [[nodiscard]] ComponentPtr build(BuildContext& context) const override {
    const auto& style = theme_of(context).top_bar;
    return std::make_shared<const DefaultTextStyle>(style.title, style.title_color, title_, TextOverflow::ellipsis,
                                                    TextRole::heading);
  }

 private:
  ComponentPtr title_;
};

void apply_bar_style(QWidget& bar, const theme::TopBarStyle& style) {
  detail::fill_background(bar, style.background);
  const int height = static_cast<int>(std::lround(style.height));
  // Rounds to whole px, so 63.5 gives 64; setFixedHeight sets both limits, hence both are compared
  // before calling it again.
  if (bar.minimumHeight() != height || bar.maximumHeight() != height) bar.setFixedHeight(height);
  const int padding = static_cast<int>(std::lround(style.horizontal_padding));
  bar.layout()->setContentsMargins(padding, 0, padding, 0);
}

}  // namespace

QWidget* TopBar::create_widget(BuildContext& context) const {
  auto* bar = new QWidget;
  bar->setObjectName(QString::fromLatin1(kTopBarObjectName));
  auto* layout = new QHBoxLayout(bar);
  layout->setSpacing(0);
  bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  apply_bar_style(*bar, theme_of(context).top_bar);
  return bar;
}

void TopBar::update_widget(QWidget& widget, BuildContext& context) const {
  apply_bar_style(widget, theme_of(context).top_bar);
}

void TopBar::attach_child(QWidget& widget, std::size_t /*slot*/, int index, QWidget& child) const {
  // The stretch gives the title's cell the free width. The alignment holds the title to its size
  // hint at the leading edge, and a narrower cell shrinks it, which is when its text elides.
  static_cast<QHBoxLayout*>(widget.layout())->insertWidget(index, &child, 1, Qt::AlignLeading | Qt::AlignVCenter);
}

ComponentPtr top_bar(QString title) { return top_bar(text(std::move(title))); }

ComponentPtr top_bar(ComponentPtr title) {
  return std::make_shared<const TopBar>(std::make_shared<const TopBarTitle>(std::move(title)));
}

}  // namespace parvola::ui
