#pragma once

#include <QString>

#include "framework/ui/component.h"

namespace parvola::ui {

/// One entry of the page stack: the application frame's standard page with
/// `content` in it. A new page whose key equals the key of the page on show
/// updates that page in place (its state is kept); another key replaces it.
struct Page {
  QString key;
  ComponentPtr content;
};

}  // namespace parvola::ui
