#include "framework/theme/color/color_scheme.h"

namespace parvola::theme {

ColorScheme tonal_spot_scheme(std::uint32_t, bool, double)
{
    return ColorScheme{};  // FIXME: placeholder until the dynamic colour roles land
}

}  // namespace parvola::theme
