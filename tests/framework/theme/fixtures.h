#pragma once

#include <QJsonDocument>
#include <QString>
#include <cstdint>
#include <optional>

namespace parvola::theme::testing {

// Reads tests/data/m3/<name>; fails the current test (and returns nullopt)
// when the file is missing or not JSON.
std::optional<QJsonDocument> load_fixture(const QString& name);

// "0xAARRGGBB" to its value; nullopt for anything else.
std::optional<std::uint32_t> parse_argb(const QString& text);

// 0xAARRGGBB as "0xAARRGGBB".
QString hex(std::uint32_t argb);

}  // namespace parvola::theme::testing
