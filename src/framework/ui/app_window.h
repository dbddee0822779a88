#pragma once

#include <QWidget>

namespace parvola::ui {

/// The top-level window that a RootView makes when it is given none: a
/// plain widget that assistive technologies see as an application window
/// (a frame, on Linux's accessibility bus), named by its title.
class AppWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit AppWindow(QWidget* parent = nullptr);
};

}  // namespace parvola::ui
