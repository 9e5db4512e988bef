// Where Z stands on a CONTENTS card's chemistry.
#include "cell_contents.h"

#include <algorithm>
#include <array>

namespace rec {

ZOnContents z_on_contents(std::string_view chemistry) {
    // the marks in the order they are tried: "Z=" anywhere wins over an earlier "Z ="
    constexpr std::array<std::string_view, 2> marks = {"Z=", "Z ="};
    ZOnContents z;
    std::size_t mark_length = 0;
    for (std::string_view mark : marks) {
        z.mark = chemistry.find(mark);
        mark_length = mark.size();
        if (z.given()) break;
    }
    if (!z.given()) return z;
    const std::size_t start = chemistry.find_first_not_of(' ', z.mark + mark_length);
    if (start == std::string_view::npos) return z;
    z.value_begin = start;
    z.value_end = std::min(chemistry.find_first_of(" ,", start), chemistry.size());
    return z;
}

}  // namespace rec
