// Fuzz target: the fixed-width record reader, on the layouts the engine
// reads its files with (the first byte picks one, the rest is the record),
// and the values read written back through the formatting of the same layout.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fixed_format.h"

namespace {
constexpr const char* kLayouts[] = {
    "(3I3,2F8.4,2F8.3,F12.3,F8.3,F7.0,2X,6A1,I3)",   // four-circle listing
    "(3I4)",
    "(12X,3I4)",
    "(F8.0,F8.0,I4,6F8.5)",                         // SHELX layout with direction cosines
    "(F8.0,F8.0)",
    "(12X,1I4)",
    "(12X,2I4)",
    "(3I4,2F8.2,I4,6F8.5)",                         // the hkl output record
    "(1X,A6,I2)",
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const char* layout = kLayouts[data[0] % (sizeof kLayouts / sizeof kLayouts[0])];
    const std::string_view record(reinterpret_cast<const char*>(data + 1), size - 1);
    const rec::ReadResult r = rec::read(layout, record);
    if (!r.ok) return 0;
    std::vector<rec::Value> values;
    for (const auto& f : r.fields) {
        if (f.kind == rec::Field::Kind::Integer) values.push_back(f.i);
        else if (f.kind == rec::Field::Kind::Real) values.push_back(f.f);
        else values.push_back(f.text);
    }
    (void)rec::format(layout, values);
    return 0;
}
