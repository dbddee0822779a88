#pragma once

namespace parvola::theme {

/// Whether a theme (or the platform's appearance) is light or dark.
enum class Brightness { light, dark };

}  // namespace parvola::theme
