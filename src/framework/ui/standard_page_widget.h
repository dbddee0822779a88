#pragma once

#include <QString>
#include <QWidget>

namespace parvola::ui {

/// The widget of a standard page: the page's opaque background, which holds
/// the keyboard focus when the page comes on show (Tab moves on into it).
/// Screen readers see a panel named as a person names the page: the title
/// of its top bar, else the first line of its first text.
class StandardPageWidget final : public QWidget {
  Q_OBJECT

 public:
  explicit StandardPageWidget(QWidget* parent = nullptr);

  /// Names the page after what it shows now; call after its content changed.
  void refresh_name();

  /// What the page is called, read from the widgets of `page`: the text of
  /// its top bar's title, else the first line of the first text it shows;
  /// empty if it shows none.
  [[nodiscard]] static QString heading_of(const QWidget& page);
};

}  // namespace parvola::ui
