/*
 * Loads the JSON reference data for the colour tests and converts colours between numbers and
 * text. A failed load is recorded as a test failure, yet the caller still has to check for the
 * empty result.
 */
#include "fixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonParseError>

namespace parvola::theme::testing {

std::optional<QJsonDocument> load_fixture(const QString& name) {
  const QString path = QStringLiteral(PARVOLA_M3_FIXTURES "/") + name;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot open " << path.toStdString();
    return std::nullopt;
  }
  QJsonParseError error;
  QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
  if (doc.isNull()) {
    ADD_FAILURE() << path.toStdString() << ": " << error.errorString().toStdString();
    return std::nullopt;
  }
  return doc;
}

std::optional<std::uint32_t> parse_argb(const QString& text) {
  if (text.size() != 10 || !text.startsWith(QLatin1String("0x"))) return std::nullopt;
  bool ok = false;
  const uint value = text.mid(2).toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  return value;
}

QString hex(std::uint32_t argb) {
  // toUpper also raises the prefix, so it is put back: 0x00FF00AB goes through "0x00ff00ab" and
  // "0X00FF00AB" to "0x00FF00AB".
  return QStringLiteral("0x%1")
      .arg(argb, 8, 16, QLatin1Char('0'))
      .toUpper()
      .replace(QLatin1String("0X"), QLatin1String("0x"));
}

}  // namespace parvola::theme::testing
