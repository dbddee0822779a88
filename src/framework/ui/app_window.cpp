/*
 * Gives the window its accessible role from within its constructor, before anything can ask for
 * the widget's accessible interface.
 */
#include "framework/ui/app_window.h"

#include <QAccessibleWidget>

#include "framework/ui/detail/accessible_factory.h"

namespace parvola::ui {

AppWindow::AppWindow(QWidget* parent) : QWidget(parent) {
  detail::install_accessible<AppWindow>(
      [](QWidget* widget) -> QAccessibleInterface* { return new QAccessibleWidget(widget, QAccessible::Window); });
}

}  // namespace parvola::ui
