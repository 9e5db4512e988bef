#include "fixed_format.h"

#include <stdexcept>

namespace rec {

std::vector<std::string> format(std::string_view, const std::vector<Value>&) {
    throw std::logic_error("rec::format not yet written");
}

std::string format1(std::string_view layout, const std::vector<Value>& values) {
    auto r = format(layout, values);
    return r.empty() ? std::string() : r.front();
}

ReadResult read(std::string_view, std::string_view) {
    throw std::logic_error("rec::read not yet written");
}

}  // namespace rec
