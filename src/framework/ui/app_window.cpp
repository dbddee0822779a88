#include "framework/ui/app_window.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace parvola::ui {
namespace {

QAccessibleInterface* window_accessible(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String(AppWindow::staticMetaObject.className()) && object && object->isWidgetType()) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  }
  return nullptr;
}

}  // namespace

AppWindow::AppWindow(QWidget* parent) : QWidget(parent) {
  static const bool factory_installed = [] {
    QAccessible::installFactory(window_accessible);
    return true;
  }();
  (void)factory_installed;
}

}  // namespace parvola::ui
