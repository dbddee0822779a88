#pragma once

#include <QFontMetricsF>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <optional>

#include "framework/ui/default_text_style.h"

namespace parvola::ui {

/// The widget of a plain text: a QLabel that lays its lines out itself.
/// Only line feeds break lines. Each line is `line_height` logical px high
/// with the text centred in it (the type scale's line heights), the lines
/// start at the leading edge and the block sits in the middle of the label's
/// height. A line that does not fit its width is cut at the edge, or ends in
/// "…" with TextOverflow::ellipsis: the "…" ends the text that is kept, in
/// its own direction, so that it stands where a right-to-left text that is
/// cut goes on (on its left). While a line ends in "…", the whole text is
/// the label's tooltip. A text never forces its width on the window.
///
/// Screen readers see one label (a heading with TextRole::heading) named by
/// the whole text; the tooltip is not read again as its description.
class TextLabel final : public QLabel {
  Q_OBJECT

 public:
  explicit TextLabel(QWidget* parent = nullptr);

  /// Shows `text` (plain text, never markup).
  void set_text(const QString& text);
  /// Logical px from one baseline to the next; 0 takes the font's spacing.
  void set_line_height(qreal line_height);
  void set_overflow(TextOverflow overflow);
  void set_role(TextRole role);

  [[nodiscard]] qreal line_height() const;
  [[nodiscard]] TextOverflow overflow() const noexcept { return overflow_; }
  [[nodiscard]] TextRole role() const noexcept { return role_; }
  /// What a line of text shows in `width` logical px: the line itself when
  /// it fits, else the part that fits followed by "…" (and a directional
  /// mark that gives the "…" the direction of the text before it).
  [[nodiscard]] static QString elided_line(const QString& line, const QFontMetricsF& metrics, qreal width);
  /// Whether some line ends in "…" at the current width.
  [[nodiscard]] bool elided() const noexcept { return elided_; }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // After a change of what the text needs: geometry, paint, elision.
  void relayout();
  // Whether a line ends in "…" at the current width, and the tooltip.
  void update_elision();

  // The widths of the lines and of "…" in the current font.
  struct Measures {
    QList<qreal> widths;
    qreal ellipsis = 0;
  };
  const Measures& measured() const;

  QStringList lines_;
  mutable std::optional<Measures> measures_;  // none until asked, after a change
  qreal line_height_ = 0;
  TextOverflow overflow_ = TextOverflow::clip;
  TextRole role_ = TextRole::plain;
  bool elided_ = false;
};

}  // namespace parvola::ui
