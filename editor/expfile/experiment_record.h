// The experiment being edited: the title, the experiment record and the
// diamond-anvil-cell record, as the pages, the file reader and writer and
// the importers share them. Reals in double, text fields as strings.
#pragma once

#include <array>
#include <string>

#include "anodes.h"
#include "card_rules.h"

namespace kolvex::gui {

inline constexpr int max_face_cards = 50;
inline constexpr int max_psi_rows = 100;
// Gauss points per axis of a new model as a power of two: 16 points, the
// Crystal Model page's own default, so that a model chosen later integrates
// over a real grid and not over one point.
inline constexpr int new_model_grid_power = 4;

// The anodes of the Diffractometer page's list and of the WAVE card, in the
// list's order, with their K-alpha1 wavelengths (angstrom), which the page
// shows and the editor writes on WAVEL cards; the engine's own wavelength
// of each anode, which a WAVE card gives it, is rec::anode_wavelengths.
inline constexpr const auto& anode_symbols = rec::anode_symbols;
inline constexpr std::array<double, rec::anode_count> anode_kalpha1_wavelengths = {2.28988, 1.93631, 1.78919,
                                                                                   1.54059, 0.70932, 0.55942};
// The senses and axes of the named instruments (1 Rigaku/Agilent, 2 Bruker,
// 3 Varn): every sense as in the Busing-Levy frame, and the instrument's
// X, Y, Z as signed Busing-Levy axes.
inline constexpr std::array<int, 4> instrument_parity = {1, 1, 1, 1};
inline constexpr std::array<std::array<int, 3>, 3> instrument_axes = {{{-2, 1, 3}, {-2, 1, 3}, {1, 3, -2}}};
// A MODEL card as the file gave it, or as its sub-page was last read: the
// grid, listing option and (sphere) radius that the model's sub-page shows,
// and Save writes, whenever that model is chosen.
struct ModelCard {
    bool held = false;
    std::array<int, 3> NGRID{};
    int IGRID = 0;
    double SPHERE_RADIUS = 0.0;
};

struct ExperimentRecord {
    int IWAVEL = 0;
    int DIFFRACTOMETER_CHOICE = 0;             // 1 Rigaku/Agilent, 2 Bruker, 3 Varn, 4 custom
    std::array<int, 4> PARITY{1, 1, 1, 1};     // 2theta, omega, chi, phi
    std::array<int, 3> IBL{1, 2, 3};
    double WAVEL = 0.0;
    // The anode (1-6) of the WAVE card that gave WAVEL, 0 for none: the
    // engine reads that card as its own wavelength of the anode, so it is
    // written back as long as WAVEL is the one it gave.
    int WAVE_ANODE = 0;
    // The anode (1-6) that the radiation cards before the file's last WAVEL
    // card set (all of them when a WAVE card comes last), 0 for none. Where
    // WAVEL names no anode (a synchrotron wavelength) the engine keeps this
    // one for its tabulated coefficients (crystal, anvils, plates), so a
    // WAVE card for it goes back before the WAVEL card. A wavelength typed
    // in place of the file's keeps it, and only it: the anode the old value
    // itself named goes with that value. The user's choice of an anode
    // replaces it; a new experiment has none until the user chooses one.
    int EARLIER_ANODE = 0;
    // The file gave no wavelength: WAVEL is the engine's own default, and no
    // wavelength card goes back as long as it is.
    bool NO_WAVELENGTH_CARD = false;
    bool UB_GIVEN = false;
    bool UBL_GIVEN = false;
    bool INTREJ_KEEP = false;
    int NEGINT_CHOICE = 1;
    int NEGSIG_CHOICE = 1;
    double SCALE = 1.0;
    // The file had a SCALE card: a scale that differs from 1 by less than the
    // editor's own tolerance still goes back.
    bool SCALE_CARD = false;
    double LESSTHAN = 0.0;
    double TWOTHETA_MIN = 0.0;
    double TWOTHETA_MAX = 180.0;
    std::array<double, 6> CELL{};
    // The CELL card's seventh and eighth numbers (the cell volume, and the
    // volume the engine uses in place of the one from the six parameters):
    // CELL_VOLUMES_GIVEN of them go back on the card as long as CELL is
    // still CELL_AS_READ, the six parameters they belong to.
    std::array<double, 2> CELL_VOLUMES{};
    int CELL_VOLUMES_GIVEN = 0;
    std::array<double, 6> CELL_AS_READ{};
    std::array<std::array<double, 3>, 3> UB{};  // UB[n-1][*]: the n-th UB card
    bool DAC_CRYSTAL_ACTIVE = false;
    bool MU_GIVEN = false;
    bool CRYSTAL_ACTIVE = false;
    std::string CONTENTS;                      // 80 characters at most
    std::array<int, 3> NGRID{new_model_grid_power, new_model_grid_power, new_model_grid_power};
    int IGRID = 0;
    int Z_UNITS = 0;
    int MODEL_CHOICE = 0;                      // 1 small beam, 2 corners, 3 hkl, 4 points, 5 gasket, 6 sphere
    // The MODEL card of each model (by MODEL_CHOICE) that the file gave or
    // the page read; NGRID, IGRID and SPHERE_RADIUS are the chosen model's.
    std::array<ModelCard, 7> MODEL_CARDS{};
    // The user switched the crystal's absorption off: its model still goes
    // back, without KOLVEX MU or CONTENTS, for the gasket and the medium
    // still shadow and absorb by the crystal's shape.
    bool MODEL_WITHOUT_ABSORPTION = false;
    int DAC_CRYSTAL_ANVIL = 0;
    double MU = 0.0;
    // The file had a KOLVEX MU card: a positive coefficient below the
    // editor's own tolerance still goes back.
    bool MU_CARD = false;
    // A CONTENTS card that the file gave beside its KOLVEX MU card, as
    // written after the word: the engine uses the coefficient and warns of
    // the two, in words that tell which card came first.
    std::string CONTENTS_BESIDE_MU;
    bool CONTENTS_BEFORE_MU = false;
    double SPHERE_RADIUS = 0.0;
    std::array<double, 3> MODEL_ORIGIN{};
    double DAC_CRYSTAL_THICKNESS = 0.0;
    int NFACE_CARDS = 0;
    // The model (2 corners, 3 hkl, 4 points) as whose cards the record holds
    // the FACE or CORNER cards beside a sphere or the filled gasket, 0 for
    // none: the file's, or those of the model chosen before. They go back
    // before the model's card, where the engine takes them and does not use
    // them (beside a sphere with a warning), as long as the model is one of
    // these two or the faces or corners are of the kind chosen.
    int POINTS_BESIDE_MODEL = 0;
    std::array<std::array<std::string, max_face_cards>, 3> FACE_POINTS{};  // [point][face]
    std::array<std::array<int, max_face_cards>, 3> FACE_HKL{};            // [index][face]
    std::array<double, max_face_cards> FACE_DIST{};
};

struct DacRecord {
    bool DAC_ACTIVE = false;
    bool ANVILS_IDENTICAL = false;
    bool PLATES_ACTIVE = false;
    bool PLATES_IDENTICAL = false;
    bool OPEN_IDENTICAL = false;
    bool GASKET_ACTIVE = false;
    bool MEDIUM_ACTIVE = false;
    bool SMALLBEAM = false;
    int DAC_TYPE_CHOICE = 0;                   // 1 general, 2 user-supplied curve
    std::array<std::array<double, 2>, 2> ANVIL{};  // [0 thickness | 1 coefficient][side]
    std::array<std::array<double, 2>, 2> PLATE{};
    // The coefficient of each side is the one the engine takes for the anode
    // (the card gave none, or one below its threshold): ANVIL or PLATE then
    // holds that anode's value, and the card goes back so that the engine
    // takes the anode's value again, whatever the anode is by then. A
    // coefficient the user types is the card's own.
    std::array<bool, 2> ANVIL_MU_OF_ANODE{};
    std::array<bool, 2> PLATE_MU_OF_ANODE{};
    // The opening angles start at the engine's own, which a file without a
    // DAC OPEN card gets: a small beam without an active cell is sized from
    // them, and its DAC OPEN card goes back only where they differ.
    std::array<double, 2> OPEN_ANGLE{rec::default_opening, rec::default_opening};
    double GASKET_THICKNESS = 0.0;
    double GASKET_RADIUS = 0.0;
    double GASKET_MU = 0.0;
    double GASKET_FRACTION = 0.0;
    double MUMEDIA = 0.0;
    double PHIZERO = 0.0;
    // The file had a DAC PHIZERO card: a rotation below the editor's own
    // tolerance still goes back.
    bool PHIZERO_CARD = false;
    // The file's own cell is off (DAC TYPE 0, or no DAC TYPE card): the
    // gasket, medium and rotation it gives go back while the cell stays off,
    // for the engine still shadows and absorbs by the first two and names the
    // third. A cell the user switches off gives only the crystal's cards.
    bool CARDS_WITHOUT_CELL = false;
    bool ABSPSI_ACTIVE = false;
    bool EPSILON_IDENTICAL = false;
    bool ABSPSI_IDENTICAL = false;
    int NPSI = 0;
    std::array<double, 2> ABSPSI_PAR{};
    std::array<std::array<double, max_psi_rows>, 3> PSIABS{};  // [psi | factor I | factor D][row]
};

// The chosen model's card goes into the held ones; a model chosen in its
// place shows its own card where the record holds one, and otherwise the
// card of the model before it with the word changed, as by hand.
inline bool model_has_card(int choice) { return choice >= 2 && choice <= 6; }
inline void hold_model_card(ExperimentRecord& r) {
    if (model_has_card(r.MODEL_CHOICE))
        r.MODEL_CARDS[r.MODEL_CHOICE] = {true, r.NGRID, r.IGRID, r.SPHERE_RADIUS};
}
inline void take_model_card(ExperimentRecord& r) {
    if (!model_has_card(r.MODEL_CHOICE) || !r.MODEL_CARDS[r.MODEL_CHOICE].held) return;
    const ModelCard& card = r.MODEL_CARDS[r.MODEL_CHOICE];
    r.NGRID = card.NGRID;
    r.IGRID = card.IGRID;
    r.SPHERE_RADIUS = card.SPHERE_RADIUS;
}

// A crystal absorption coefficient within this of zero (mm-1) is none: no
// KOLVEX MU card is written for it, and a file's card of it leaves the
// crystal uncorrected unless it is a positive one.
inline constexpr double no_crystal_mu = 0.001;

// What the engine takes for an anvil or plate pair ([thickness |
// coefficient][side]) whose numbers lie below its thresholds: a first
// coefficient below rec::no_coefficient is the anode's, a second one the
// first side's (none beside a first plate too thin to have one), and a
// second thickness below rec::no_second_anvil (anvils) or
// rec::thinnest_plate (plates) the first side's. `of_anode` marks the
// coefficients that are the anode's; their values are the caller's to set.
inline void take_the_engines_pair(std::array<std::array<double, 2>, 2>& pair, std::array<bool, 2>& of_anode,
                                  bool plate) {
    const double no_second_thickness = plate ? rec::thinnest_plate : rec::no_second_anvil;
    if (pair[0][1] < no_second_thickness) pair[0][1] = pair[0][0];
    if (!of_anode[0] && pair[1][0] < rec::no_coefficient) of_anode[0] = true;
    if (of_anode[1] || pair[1][1] >= rec::no_coefficient) return;
    if (plate && pair[0][0] < rec::thinnest_plate) {
        pair[1][1] = 0.0;
        return;
    }
    of_anode[1] = of_anode[0];
    pair[1][1] = pair[1][0];
}

// The wavelength is still the one a WAVE card gave: the card goes back as it
// was, since the engine's wavelength of an anode is not the editor's.
inline bool wave_card_holds(const ExperimentRecord& r) {
    return r.WAVE_ANODE >= 1 && r.WAVE_ANODE <= rec::anode_count &&
           r.WAVEL == anode_kalpha1_wavelengths[r.WAVE_ANODE - 1];
}

// The anode (1-6, 0 for none) whose tabulated coefficients the engine takes
// from the radiation cards that the writer makes of the record: a WAVE card,
// or a WAVEL card within reach of an anode's line, or the anode of the WAVE
// card written before a WAVEL card that names none. Without any card the
// engine knows no anode.
inline int engine_anode(const ExperimentRecord& r) {
    if (wave_card_holds(r)) return r.WAVE_ANODE;
    if (r.NO_WAVELENGTH_CARD && r.WAVEL == rec::default_wavelength) return 0;
    return rec::anode_of_wavelength(r.WAVEL, r.EARLIER_ANODE);
}

}  // namespace kolvex::gui
