// KOLVEX cards (absorption coefficient, reflection options, the crystal model
// and its face or corner cards) and the small-beam model: a square prism
// under a beam much narrower than the crystal in a diamond-anvil cell.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "card_rules.h"
#include "fixed_format.h"
#include "include/codes.h"
#include "input/card_limits.h"
#include "input/card_text.h"
#include "free_format.h"
#include "input/input.h"
#include "services/messages.h"

namespace kolvex {

using rec::FreeFormat;
using rec::Item;

namespace {

constexpr double kSmallBeamMaxHalfSide = 100.0;   // micrometres
constexpr int kSmallBeamCorners = 4;

bool has(const std::string& card, const char* word) { return card.find(word) != std::string::npos; }

// The columns just after the first occurrence of `word`.
std::string_view after(const std::string& card, const char* word, std::size_t skip = 0) {
    return input::columns_from(card, card.find(word) + std::char_traits<char>::length(word) + skip);
}

constexpr const char* kMuSubject = "ABSORPTION COEFFICIENT ON KOLVEX MU CARD";

const char* kInconsistent = "INCONSISTENT DESCRIPTION OF MODEL IN EXP FILE: ";

void mu_card(Engine& e, const std::string& card) {
    auto& m = e.model;
    if (m.ICONTENTS == 1) {
        WARNING(e, "BOTH CELL CONTENTS AND ABSORPTION COEFFICIENT GIVEN IN EXP FILE:  "
                   "VALUE ON KOLVEX MU CARD WILL BE USED");
        m.ICONTENTS = 0;
    }
    FreeFormat ff(after(card, "MU"));
    double mu = m.MU;
    if (!input::required(e, card, ff.real(mu))) return;
    m.MU = mu;
    if (m.MU > 0.0) {
        m.IMU = 1;
        m.MU = m.MU / 1000.0;   // mm-1 to per micrometre
        // as the echo prints it, in mm-1
        if (!input::printable(e, m.MU * 1000.0, input::kCrystalMuField, kMuSubject, "MM-1")) return;
    } else {
        m.IMU = 0;
    }
}

void lessthan_card(Engine& e, const std::string& card) {
    FreeFormat ff(after(card, "LESSTHAN"));
    double v = e.model.LESSTHAN;
    if (!input::required(e, card, ff.real(v))) return;
    e.model.LESSTHAN = v > 0.0 ? v : 0.0;
}

void negint_card(Engine& e, const std::string& card) {
    if (has(card, "KEEP")) e.model.NEGINT = 1;
    if (has(card, "REJECT")) e.model.NEGINT = -1;
    if (has(card, "ZERO")) e.model.NEGINT = 0;
}

void negsig_card(Engine& e, const std::string& card) {
    if (has(card, "KEEP")) e.model.NEGSIG = 1;
    if (has(card, "REJECT")) e.model.NEGSIG = -1;
}

void intrej_card(Engine& e, const std::string& card) {
    if (has(card, "KEEP")) e.model.INTREJ = 0;
}

// A grid size is the base-2 logarithm of the points per axis: 0 to 5.
bool read_grid_power(Engine& e, const std::string& card, FreeFormat& ff, int& target) {
    double v = target;
    if (!input::required(e, card, ff.real(v))) return false;
    if (!(v >= 0.0 && v <= rec::largest_grid_power && v == std::floor(v))) {
        ERROR(e, input::card_message(e, "GRID SIZE MUST BE A WHOLE NUMBER 0 TO 5", card));
        return false;
    }
    target = int(v);
    return true;
}

void polyhedron_grid(Engine& e, const std::string& card, std::string_view numbers) {
    FreeFormat ff(numbers);
    std::array<int, 3> ngrid = e.model.NGRID;
    for (int& n : ngrid)
        if (!read_grid_power(e, card, ff, n)) return;
    int igrid = e.files.IGRID;
    if (!input::required(e, card, ff.integer(igrid))) return;
    e.model.NGRID = ngrid;
    e.files.IGRID = igrid;
}

void sphere_grid(Engine& e, const std::string& card, std::string_view numbers) {
    FreeFormat ff(numbers);
    double radius = e.model.SPHERE_RADIUS;
    if (!input::required(e, card, ff.real(radius))) return;
    int n = e.model.NGRID[0];
    if (!read_grid_power(e, card, ff, n)) return;
    int igrid = e.files.IGRID;
    if (!input::required(e, card, ff.integer(igrid))) return;
    e.model.SPHERE_RADIUS = radius;
    e.model.NGRID[0] = n;
    e.files.IGRID = igrid;
}

// False when the card names none of the five models.
bool model_card(Engine& e, const std::string& card) {
    auto& m = e.model;
    if (has(card, "HKL")) {
        m.MODEL_TYPE = Model::Hkl;
        polyhedron_grid(e, card, after(card, "HKL"));
    } else if (has(card, "XYZFACE")) {
        m.MODEL_TYPE = Model::XyzFace;
        polyhedron_grid(e, card, after(card, "XYZFACE"));
    } else if (has(card, "XYZCORNER")) {
        m.MODEL_TYPE = Model::XyzCorner;
        polyhedron_grid(e, card, after(card, "XYZCORNER"));
    } else if (has(card, "SPHERE")) {
        m.MODEL_TYPE = Model::Sphere;
        sphere_grid(e, card, after(card, "SPHERE"));
    } else if (has(card, "FILLED GASKET")) {
        m.MODEL_TYPE = Model::FilledGasket;
        polyhedron_grid(e, card, after(card, "FILLED GASKET", 1));
    } else {
        WARNING(e, input::card_message(e, "UNRECOGNISED LABEL ON KOLVEX MODEL CARD", card));
        return false;
    }
    return true;
}

// Entry n (1-based) of the face store: the card text after its sub-label.
void store_text(Engine& e, int n, std::string_view text) {
    auto& store = e.faces.FACE_STORE;
    if (int(store.size()) < n) store.resize(n, std::string(input::kCardColumns, ' '));
    store[n - 1] = input::pad_to_card(text);
}

void face_card(Engine& e, const std::string& card) {
    auto& m = e.model;
    if (m.MODEL_TYPE > Model::XyzFace) {
        ERROR(e, std::string(kInconsistent) + " FACES GIVEN FOR A CORNER MODEL");
        return;
    }
    // Faces and corners share the store; the two descriptions cannot be mixed.
    if (m.NCORNER > 0) {
        ERROR(e, std::string(kInconsistent) + " BOTH FACES AND CORNERS GIVEN");
        return;
    }
    if (m.NFACE + 1 > kMaxFaceTexts) {
        ERROR(e, "TOO MANY FACE CARDS IN EXP FILE: LIMIT IS 200");
        return;
    }
    ++m.NFACE;
    store_text(e, m.NFACE, after(card, "FACE"));
}

void corner_card(Engine& e, const std::string& card) {
    auto& m = e.model;
    if (m.MODEL_TYPE != Model::None && m.MODEL_TYPE != Model::XyzCorner) {
        ERROR(e, std::string(kInconsistent) + " CORNERS GIVEN FOR A FACE MODEL");
        return;
    }
    if (m.NFACE > 0) {
        ERROR(e, std::string(kInconsistent) + " BOTH FACES AND CORNERS GIVEN");
        return;
    }
    if (m.NCORNER + 1 > kMaxCorners) {
        ERROR(e, "TOO MANY CORNERS IN CRYSTAL MODEL: LIMIT IS 200");
        return;
    }
    ++m.NCORNER;
    store_text(e, m.NCORNER, after(card, "CORNER"));
}

void origin_card(Engine& e, const std::string& card) {
    FreeFormat ff(after(card, "ORIGIN"));
    Vec3 origin = e.model.MODEL_ORIGIN;
    for (double& v : origin)
        if (!input::required(e, card, ff.real(v))) return;
    e.model.MODEL_ORIGIN = origin;
    e.model.IORIGIN = 1;
}

}  // namespace

void READ_MODEL(Engine& e, const std::string& card) {
    // The first sub-label found anywhere on the card decides.
    if (has(card, "MU")) return mu_card(e, card);
    if (has(card, "LESSTHAN")) return lessthan_card(e, card);
    if (has(card, "NEGINT")) return negint_card(e, card);
    if (has(card, "NEGSIG")) return negsig_card(e, card);
    if (has(card, "INTREJ")) return intrej_card(e, card);
    // A MODEL card naming no model is still tried as the cards below.
    if (has(card, "MODEL") && model_card(e, card)) return;
    if (has(card, "FACE")) return face_card(e, card);
    if (has(card, "CORNER")) return corner_card(e, card);
    if (has(card, "ORIGIN")) return origin_card(e, card);
    WARNING(e, input::card_message(e, "UNRECOGNISED LABEL ON AN KOLVEX CARD", card));
}

void SETUP_SMALL(Engine& e) {
    auto& m = e.model;
    const auto& d = e.dac;
    if (d.DAC_CRYSTAL_ANVIL == 0) {
        ERROR(e, "USE OF DAC SMALL REQUIRES DAC CRYSTAL AS WELL");
        return;
    }
    // One Gauss point per axis: the beam, not the crystal, bounds the volume.
    m.MODEL_TYPE = Model::XyzCorner;
    m.NGRID = {0, 0, 0};
    // The illuminated prism: half its side is what the wider anvil opening
    // lets the beam sweep across half the crystal's thickness.
    const double psi = std::max(d.PSIMAX[0], d.PSIMAX[1]);
    double h = d.DAC_CRYSTAL_THICKNESS * std::tan(psi) * 0.5;
    if (h > kSmallBeamMaxHalfSide) h = kSmallBeamMaxHalfSide;
    if (h > d.GASKET_RADIUS && d.GASKET_RADIUS > 1.0) h = 0.5 * d.GASKET_RADIUS;
    m.NCORNER = kSmallBeamCorners;
    const double xz[4][2] = {{h, h}, {h, -h}, {-h, -h}, {-h, h}};
    for (int i = 0; i < 4; ++i)
        store_text(e, i + 1, rec::format1("(F6.1,'   0.0   ',F6.1)", {xz[i][0], xz[i][1]}));
}

}  // namespace kolvex
