// The floor under a second launch's time: a program that loads the same
// libraries as the application (Qt Widgets, Gui, Core and libxcb)
// and does nothing else. The dynamic loader's work is the part of a
// launch's time no hand-over can save; bench/host/second_launch.sh runs
// both side by side.
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>

int main() {
  // One symbol of each library, so that the linker keeps every one of them.
  const void* volatile used[] = {&QWidget::staticMetaObject, &QGuiApplication::staticMetaObject,
                                 reinterpret_cast<const void*>(&xcb_connect)};
  return used[0] == nullptr ? 1 : 0;
}
