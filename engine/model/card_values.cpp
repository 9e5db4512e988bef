// List-directed reading of the numbers on a FACE or CORNER card.
#include "model/card_values.h"

#include <string>

#include "free_format.h"

namespace kolvex {

CardRead read_card_values(std::string_view text, std::span<const CardValue> kinds, std::span<double> out) {
    // Line ends read as blanks here, where the free-format reader keeps them.
    std::string work(text);
    for (char& c : work)
        if (c == '\r' || c == '\n') c = ' ';
    rec::FreeFormat ff(work);
    for (std::size_t n = 0; n < kinds.size() && n < out.size(); ++n) {
        double v = 0.0;
        switch (kinds[n] == CardValue::Integer ? ff.whole(v) : ff.real(v)) {
            case rec::Item::Value: out[n] = v; break;
            case rec::Item::Missing: return CardRead::TooFew;
            default: return CardRead::Malformed;   // a null value has no number to take
        }
    }
    return CardRead::Ok;
}

}  // namespace kolvex
