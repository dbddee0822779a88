#pragma once

#include <QString>
#include <memory>

namespace parvola::ui {

class Element;

/// An immutable description of a part of the interface. Descriptions are
/// cheap, shared and never change after construction: hold them as
/// ComponentPtr and hand the same object back to say "nothing changed".
/// An element (element.h) is the mounted life of a description.
///
/// A component may carry an identity key. Among the children of one parent,
/// a mounted element is updated in place by a new description only if both
/// have the same concrete kind (typeid) and the same key.
class Component {
 public:
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  /// The identity key; a null QString means "no key".
  [[nodiscard]] const QString& key() const noexcept { return key_; }
  [[nodiscard]] bool has_key() const noexcept { return !key_.isNull(); }

  /// A new, unmounted element for this kind of description. Called by the
  /// element tree only.
  [[nodiscard]] virtual std::unique_ptr<Element> create_element() const = 0;

 protected:
  explicit Component(QString key = {}) : key_(std::move(key)) {}

 private:
  QString key_;
};

using ComponentPtr = std::shared_ptr<const Component>;

}  // namespace parvola::ui
