#pragma once

#include <QString>
#include <tuple>

#include "framework/values/kind.h"

namespace parvola {

/// A one-shot notice from the guest session controller to its page.
/// Abstract family of immutable values.
class GuestSessionPresentation : public values::Value {};

/// A short text for the page to show once.
class GuestSessionNotice final
    : public values::Kind<GuestSessionNotice, GuestSessionPresentation, "GuestSessionNotice"> {
 public:
  explicit GuestSessionNotice(QString text) : text_(std::move(text)) {}
  [[nodiscard]] const QString& text() const noexcept { return text_; }
  [[nodiscard]] auto props() const { return std::tie(text_); }

 private:
  QString text_;
};

}  // namespace parvola
