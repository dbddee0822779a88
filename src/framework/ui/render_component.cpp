#include "framework/ui/render_component.h"

#include <QBoxLayout>
#include <QPointer>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "framework/ui/element.h"

namespace parvola::ui {
namespace {

/// The mounted life of a RenderComponent: owns one widget and the elements
/// of the child slots, whose widgets it places into its own.
class RenderElement final : public Element {
 public:
  [[nodiscard]] QWidget* widget() const override { return widget_; }

  void visit_children(const std::function<void(Element&)>& visit) const override {
    for (const auto& child : children_) {
      if (child) visit(*child);
    }
  }

 protected:
  [[nodiscard]] const RenderComponent& render() const { return static_cast<const RenderComponent&>(*component()); }

  void first_build() override {
    widget_ = render().create_widget(*this);
    if (!widget_) throw std::logic_error("a render component made no widget");
    reconcile_children();
    render().children_updated(*widget_);
  }

  void did_update(const ComponentPtr& /*old*/) override {
    render().update_widget(*widget_, *this);
    reconcile_children();
    render().children_updated(*widget_);
  }

  // Something this component depends on (the theme) changed.
  void rebuild() override { render().update_widget(*widget_, *this); }

  void unmount_children(WidgetRelease /*release*/) override {
    // Our own widget holds the children's widgets and goes right after them.
    for (auto& child : children_) {
      if (child) unmount_child(*child, WidgetRelease::with_ancestor);
    }
    children_.clear();
    slot_widgets_.clear();
  }

  void destroy_widget(WidgetRelease release) override {
    if (release == WidgetRelease::destroy) delete widget_;
    widget_ = nullptr;
  }

  void child_widget_leaving(std::size_t slot, QWidget& child) override {
    if (widget_) render().child_leaving(*widget_, slot, child);
  }

  void child_widget_changed(std::size_t slot, QWidget* child) override {
    if (slot_widgets_.size() <= slot) slot_widgets_.resize(slot + 1, nullptr);
    slot_widgets_[slot] = child;
    if (!child || !widget_) return;  // a removed widget has left the layout with its deletion
    int index = 0;
    for (std::size_t i = 0; i < slot; ++i) {
      if (slot_widgets_[i]) ++index;
    }
    render().attach_child(*widget_, slot, index, *child);
    // Show it now rather than in a queued call, so the next paint has it.
    if (widget_->isVisible() && child->isHidden() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
      child->show();
    }
  }

 private:
  void reconcile_children() {
    const auto wanted = render().children();
    if (children_.size() < wanted.size()) children_.resize(wanted.size());
    for (std::size_t i = 0; i < children_.size(); ++i) {
      update_child(children_[i], i < wanted.size() ? wanted[i] : nullptr, i);
    }
    children_.resize(wanted.size());
    if (slot_widgets_.size() > wanted.size()) slot_widgets_.resize(wanted.size());
  }

  QWidget* widget_ = nullptr;
  std::vector<std::unique_ptr<Element>> children_;
  std::vector<QWidget*> slot_widgets_;  // the widget each slot shows, kept by child_widget_changed
};

}  // namespace

void RenderComponent::attach_child(QWidget& widget, std::size_t /*slot*/, int index, QWidget& child) const {
  auto* layout = qobject_cast<QBoxLayout*>(widget.layout());
  if (!layout) throw std::logic_error("a render component with children needs a QBoxLayout or its own attach_child");
  layout->insertWidget(index, &child);
}

std::unique_ptr<Element> RenderComponent::create_element() const { return std::make_unique<RenderElement>(); }

}  // namespace parvola::ui
