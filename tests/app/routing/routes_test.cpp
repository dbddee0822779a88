// The route table, the home route and its welcome page.
#include "app/routing/routes.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "app/routing/routes.g.h"
#include "framework/routing/resolution.h"
#include "framework/routing/router.h"
#include "framework/theme/theme.h"
#include "framework/ui/app_frame.h"
#include "framework/ui/center.h"
#include "framework/ui/page_frame.h"
#include "framework/ui/text.h"
#include "testing/test_host.h"
#include "testing/ui_tester.h"

namespace parvola {
namespace {

const QString welcome = QStringLiteral("Welcome to Parvola\nUse a direct link to join a space");

TEST(AppRoutes, EachReadGivesANewTableWithTheHomeRouteFirst) {
  const routing::RouteList first = $appRoutes();
  const routing::RouteList second = $appRoutes();
  // The loop below indexes both tables by the first one's size.
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(first[0]->pattern().text(), "/");
  // Compares the entries' identity, not their patterns: a table that handed out cached entries
  // would fail here.
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_NE(first[i], second[i]);
  EXPECT_NE($homeRoute(), $homeRoute());
}

TEST(HomeRoute, IsOneSharedConstantWithOneSharedPage) {
  const routing::RouteList routes = $appRoutes();
  // The query takes no part in matching, and the route built from this state is still the shared
  // instance.
  const routing::Resolution resolution = routing::resolve(routes, u"/?a=1");
  ASSERT_EQ(resolution.entry(), routes[0]);
  const auto state = resolution.state();
  EXPECT_EQ($HomeRoute::_fromState(*state), HomeRoute::instance());
  EXPECT_EQ(routes[0]->route(*state), HomeRoute::instance());
  EXPECT_EQ(routes[0]->route(*resolution.state()), HomeRoute::instance());
  EXPECT_TRUE(routes[0]->can_exit(*state));

  // The page: a page frame without a top bar around the centred welcome text.
  const auto* frame = dynamic_cast<const ui::PageFrame*>(home_page().get());
  // Each cast gives null when the component is of another kind, so the assertion has to stop the
  // test before the next layer is dereferenced.
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->top_bar(), nullptr);
  const auto* center = dynamic_cast<const ui::Center*>(frame->body().get());
  ASSERT_NE(center, nullptr);
  const auto* text = dynamic_cast<const ui::Text*>(center->child().get());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), welcome);
  EXPECT_EQ(text->text().split(u'\n'), (QStringList{"Welcome to Parvola", "Use a direct link to join a space"}));
}

TEST(HomeRoute, TheWelcomeTextIsStartAlignedAndCentredAsAWhole) {
  auto host = std::make_shared<testing::TestHost>("/");
  const theme::Theme theme = theme::Theme::from_seed(0xFF673AB7, theme::Brightness::light);
  testing::UiTester tester(
      ui::app_frame({.routing = routing::Router::create($appRoutes(), host), .title = "Parvola", .theme = theme}),
      QSize(800, 600));
  tester.pump();
  QLabel* label = tester.find_text(welcome);
  ASSERT_NE(label, nullptr);
  // Qt defines AlignLeading as the same flag as AlignLeft, so this tests a single bit.
  EXPECT_TRUE(label->alignment() & (Qt::AlignLeading | Qt::AlignLeft));
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  // The theme is passed in explicitly above so that the label's font can be compared with a known
  // one.
  EXPECT_EQ(label->font(), theme.body_text.font());

  // The label's box is centred in the window (there is no top bar), and it
  // is no wider than its longer line, so both lines start at its left edge.
  const QRect box(label->mapTo(tester.window(), QPoint(0, 0)), label->size());
  const QPoint middle = tester.window()->rect().center();
  // QRect::center() works in whole pixels: a width of 800 starting at 0 gives (0 + 799) / 2 = 399.
  // A box of odd width may therefore land one pixel off.
  EXPECT_LE(std::abs(box.center().x() - middle.x()), 1);
  EXPECT_LE(std::abs(box.center().y() - middle.y()), 1);
  const QFontMetrics metrics(label->font());
  // A label stretched across the whole window would pass the two centre checks as well, with its
  // text at the window's left edge. Bounding the width by the longer line rules that out; the 2
  // pixels are slack.
  EXPECT_LE(box.width(), metrics.horizontalAdvance("Use a direct link to join a space") + 2);
}

}  // namespace
}  // namespace parvola
