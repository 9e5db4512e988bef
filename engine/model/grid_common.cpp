// Gauss rule per axis and the records of the grid listing KOLVEX_GRID.LST.
#include "model/grid_common.h"

#include <algorithm>
#include <string>
#include <vector>

#include "card_rules.h"
#include "fixed_format.h"
#include "model/crystal_model.h"
#include "services/streams.h"

namespace kolvex {

namespace {

// z values per record of the coordinate listing.
constexpr int kPerRecord = 8;

// Records are formatted only while the grid listing stream is open, so the list_* helpers below
// may be called whether or not KOLVEX_GRID.LST was opened; with it closed they do nothing.
void write(Engine& e, std::string_view layout, const std::vector<rec::Value>& values) {
    if (e.io->grid.is_open()) e.io->grid.write(rec::format(layout, values));
}

// The title is a text of 80 characters, blank-padded (A80 would right-align a
// shorter one).
std::string title80(const Engine& e) {
    std::string t = e.model.TITLE;
    // Longer titles are cut to 80 characters, and shorter ones are padded with blanks so that the
    // A80 field starts with the text.
    t.resize(80, ' ');
    return t;
}

}  // namespace

// For each of the first `axes` axes this checks NGRID against 0 to rec::largest_grid_power, sets
// NPT to 2^NGRID (NGRID 3 gives 8 points) and stores NGRID in `row` as the row of GAUSS and
// GWEIGHT that the caller reads. A size out of range goes to refuse_model.
bool set_rules(Engine& e, int axes, std::array<int, 3>& row) {
    for (int a = 0; a < axes; ++a) {
        const int ng = e.model.NGRID[a];
        if (ng < 0 || ng > rec::largest_grid_power) {
            refuse_model("GRID SIZE OUT OF RANGE ON MODEL CARD: 0 TO 5 ALLOWED");
        }
        e.model.NPT[a] = 1 << ng;
        row[a] = ng;
    }
    // The Gauss tables are filled only after NPT and `row` are set for every axis that is checked.
    GAUSSIAN(e.grid);
    return true;
}

void list_title(Engine& e) {
    // The model listing test searches for this exact title text, so any change here must be made
    // in both places.
    write(e, "(//,10X,'GAUSSSIAN GRID LIMITS FOR ',A80)", {title80(e)});
}

void list_x_limits(Engine& e, double xmin, double xmax) {
    write(e, "(//,10X,'XMIN = ',F10.4,10X,'XMAX = ',F10.4,/)", {xmin, xmax});
}

void list_y_limits(Engine& e, double x, double ymin, double ymax) {
    write(e, "(/,10X,'AT X = ',F10.4,' YMIN = ',F10.4,' YMAX = ',F10.4,/)", {x, ymin, ymax});
}

void list_z_limits(Engine& e, double x, double y, double zmin, double zmax) {
    write(e, "(10X,'AT X = ',F10.4,' Y = ',F10.4,' ZMIN = ',F10.4,' ZMAX = ',F10.4)", {x, y, zmin, zmax});
}

// The caller supplies the layout. The sphere's layout begins with carriage control '1', which
// starts a new page.
void list_coordinates_heading(Engine& e, std::string_view layout) { write(e, layout, {title80(e)}); }

// For each (i, j) this writes x, y and the first 8 z values in one record. Longer chords go to one
// further call whose 8F10.1 layout is reused for every 8 values. With nz = 32, for example, 24
// values remain, giving 3 further records.
void list_coordinates(Engine& e, int nx, int ny, int nz) {
    const auto& g = e.grid;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            std::vector<rec::Value> first;
            first.emplace_back(g.XPT[i]);
            first.emplace_back(g.YPT[i][j]);
            // Caps the first record at 8 z values even when nz is larger.
            for (int k = 0; k < std::min(nz, kPerRecord); ++k) first.emplace_back(g.ZPT[Griddata::zindex(i, j, k)]);
            write(e, "(2X,F10.1,',',F10.1,':',8F10.1)", first);
            // The chord fits in the first record, so no continuation is written.
            if (nz <= kPerRecord) continue;
            std::vector<rec::Value> rest;
            for (int k = kPerRecord; k < nz; ++k) rest.emplace_back(g.ZPT[Griddata::zindex(i, j, k)]);
            write(e, "(24X,8F10.1)", rest);
        }
}

}  // namespace kolvex
