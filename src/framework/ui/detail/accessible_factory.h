#pragma once

#include <QAccessible>
#include <QLatin1String>
#include <QObject>
#include <QString>
#include <QWidget>

namespace parvola::ui::detail {

/// Makes screen readers see every widget of class W (a QWidget with
/// Q_OBJECT) through the interface `make` returns for it. Installs the
/// factory once per class, however often it is called; call it from W's
/// constructor, before anything asks for W's accessible interface.
template <typename W>
void install_accessible(QAccessibleInterface* (*make)(QWidget* widget)) {
  static QAccessibleInterface* (*const maker)(QWidget*) = make;
  static const bool installed = [] {
    QAccessible::installFactory([](const QString& class_name, QObject* object) -> QAccessibleInterface* {
      if (class_name != QLatin1String(W::staticMetaObject.className()) || !object || !object->isWidgetType()) {
        return nullptr;
      }
      return maker(static_cast<QWidget*>(object));
    });
    return true;
  }();
  (void)installed;
}

}  // namespace parvola::ui::detail
