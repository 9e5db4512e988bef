// The experiment-file reader: the general cards (radiation, axes, cell and
// orientation matrix, options), then the derived cell, the absorption
// coefficient and the consistency checks of the whole experiment.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "anodes.h"
#include "card_keywords.h"
#include "card_rules.h"
#include "cell_contents.h"
#include "cell_volume.h"
#include "fixed_format.h"
#include "include/codes.h"
#include "include/degrees.h"
#include "include/routines.h"
#include "input/card_limits.h"
#include "input/card_text.h"
#include "free_format.h"
#include "input/input.h"
#include "services/message_text.h"
#include "services/messages.h"
#include "services/streams.h"

namespace kolvex {

using rec::FreeFormat;
using rec::Item;

namespace {

// Card cell and UB cell agree when every parameter is within 1 %.
constexpr double kCellAgreement = 0.01;
// Rotations of the cell about phi smaller than this (degrees) count as none.
constexpr double kPhiZeroTolerance = 0.1;
// mu*t above 3 lets less than 5 % through (exp(-3) = 0.0498).
constexpr double kOpaqueMuT = 3.0;
// Anvil and plate thicknesses below rec::no_second_anvil and
// rec::thinnest_plate were not given; coefficients below rec::no_coefficient
// were not given either.
// Anvils thinner than this (mm), or absorbing less than this (mm-1), are suspect.
constexpr double kThinAnvil = 0.5;
// A cell of type 2 has a spherical backing plate of radius 10.5 mm that is
// 4.7 mm thick on the axis: the sphere's centre lies 10.5 - 4.7 - t behind
// the crystal, so an anvil of 5.8 mm or more leaves no room for the plate.
constexpr double kDomedPlateRoom = 10.5 - 4.7;
constexpr double kLowAnvilMu = 0.01;
constexpr int kMaxUbRows = 3;

// What the reader keeps between lines.
struct ReaderState {
    bool ubl = false;            // the matrix carries the wavelength
    std::string chemistry;       // the CONTENTS text
    input::CardPlace contents;   // the CONTENTS card it comes from
};

std::string_view head(const std::string& card, std::size_t n) { return std::string_view(card).substr(0, n); }

// The numbers of a six-letter card start in column 7.
std::string_view columns_from_7(const std::string& card) { return input::columns_from(card, 6); }

Mat3 identity() { return Mat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

void set_defaults(Engine& e) {
    auto& c = e.cell;
    auto& m = e.model;
    auto& d = e.dac;
    m.TITLE.clear();
    c.WAVEL = rec::default_wavelength;
    c.IANODE = 0;
    c.PARITY = {1, 1, 1, 1};
    c.IBL = {1, 2, 3};
    c.NUB = 0;
    c.ICELL = 0;
    m.SCALE = 1.0;
    m.TWOTHETA_MIN = 0.0;
    m.TWOTHETA_MAX = 180.0;
    m.IMU = 0;
    m.ICONTENTS = 0;
    m.INTREJ = 1;
    m.NEGSIG = 1;
    m.NEGINT = 1;
    m.MODEL_TYPE = Model::None;
    m.NFACE = 0;
    m.NGRID = {rec::default_grid_power, rec::default_grid_power, rec::default_grid_power};
    e.files.IGRID = 0;
    m.MODEL_ORIGIN = {0, 0, 0};
    m.IORIGIN = 0;
    d.DAC_TYPE = DacType::None;
    m.IGASKET = 0;
    d.SMALLBEAM = 0;
    d.PSIMAX = {radians(rec::default_opening), radians(rec::default_opening)};
    d.MUMEDIA = 0.0;
    d.IMUMEDIA = 0;
    d.PHIZERO = 0.0;
    d.TPHIDAC = identity();
    d.TDACPHI = identity();
    d.DAC_CRYSTAL_ANVIL = 0;
    d.DAC_CRYSTAL_THICKNESS = rec::default_dac_crystal_thickness;
}

// ---- the general cards ----------------------------------------------------

void blaxes_card(Engine& e, ReaderState&, std::string& card) {
    FreeFormat ff(columns_from_7(card));
    std::array<int, 3> ibl = e.cell.IBL;
    for (int& v : ibl)
        if (ff.integer(v) != Item::Value) return input::read_error(e, card);
    e.cell.IBL = ibl;
}

void wavel_card(Engine& e, ReaderState&, std::string& card) {
    FreeFormat ff(columns_from_7(card));
    int unused = 0;
    double wavel = 0.0;
    if (ff.integer(unused) != Item::Value || ff.real(wavel) != Item::Value) return input::read_error(e, card);
    if (!(wavel > 0.0)) {
        ERROR(e, input::card_message(e, "WAVELENGTH MUST BE POSITIVE", card));
        return;
    }
    if (!input::printable(e, wavel, input::kWavelengthField, "WAVELENGTH ON WAVEL CARD", "A")) return;
    e.cell.WAVEL = wavel;
    // The last anode within reach wins (1.85 A is Co, 0.64 A is Ag).
    e.cell.IANODE = rec::anode_of_wavelength(e.cell.WAVEL, e.cell.IANODE);
    if (e.cell.IANODE == 0) {
        // Only a coefficient computed from the cell contents needs the anode;
        // one given on a KOLVEX MU card stands, before or after this card.
        WARNING(e, rec::format1("('WAVELENGTH = ',F6.3,' NOT RECOGNISED:','  ABS COEFF CANNOT BE CALCULATED')",
                                {e.cell.WAVEL}));
    }
}

void wave_card(Engine& e, ReaderState&, std::string& card) {
    const std::string after = card.substr(card.find("WAVE") + 4);
    for (int i = 0; i < rec::anode_count; ++i)
        if (after.find(rec::anode_symbols[i]) != std::string::npos) e.cell.IANODE = i + 1;
    if (e.cell.IANODE != 0) {
        e.cell.WAVEL = rec::anode_wavelengths[e.cell.IANODE - 1];
    } else {
        WARNING(e, "TARGET MATERIAL FOR XRAY SOURCE NOT RECOGNISED: ABS COEFF CANNOT BE CALCULATED");
    }
}

void parity_card(Engine& e, ReaderState&, std::string& card) {
    FreeFormat ff(columns_from_7(card));
    std::array<int, 4> parity{};
    for (int& v : parity)
        if (ff.integer(v) != Item::Value) return input::read_error(e, card);
    for (int i = 0; i < 4; ++i) e.cell.PARITY[i] = parity[i];
}

void kolvex_card(Engine& e, ReaderState&, std::string& card) { READ_MODEL(e, card); }

void dac_card(Engine& e, ReaderState&, std::string& card) { READ_DAC(e, card); }

// The six cell parameters describe a cell: positive lengths, and angles whose
// volume radicand is positive.
bool cell_is_possible(const std::array<double, 7>& acell) {
    return rec::cell_is_possible({acell[0], acell[1], acell[2], acell[3], acell[4], acell[5]});
}

// Numbers are read from column 7. A number that already begins in column 6
// behind a blank column 5 ("CELL 5.431 ...") is read whole, not from its
// second character; anything else in column 6 ("CELL = 5.431") stays unread.
std::size_t cell_numbers_from(const std::string& card) {
    const char c6 = card[5];
    const bool number_in_6 = (c6 >= '0' && c6 <= '9') || c6 == '.' || c6 == '+' || c6 == '-';
    return card[4] == ' ' && number_in_6 ? 5 : 6;
}

void cell_card(Engine& e, ReaderState&, std::string& card) {
    const std::size_t from = cell_numbers_from(card);
    double values[8];
    for (int i = 0; i < 7; ++i) values[i] = e.cell.ACELL[i];
    values[7] = e.model.CELLVOL;
    if (rec::read_reals(input::columns_from(card, from), values, 8) == Item::Malformed)
        return input::read_error(e, card);
    for (int i = 0; i < 7; ++i) e.cell.ACELL[i] = values[i];
    e.model.CELLVOL = values[7];
    if (!cell_is_possible(e.cell.ACELL)) {
        ERROR(e, input::card_message(e, "CELL CARD DESCRIBES NO UNIT CELL", card));
        return;
    }
    if (e.model.CELLVOL < rec::no_volume) {
        std::array<double, 6> six;
        for (int i = 0; i < 6; ++i) six[i] = e.cell.ACELL[i];
        e.model.CELLVOL = GETCELLVOL(six, 0);
    }
    e.cell.ICELL = 1;
}

void ub_card(Engine& e, ReaderState& r, std::string& card) {
    if (head(card, 3) == "UBL") r.ubl = true;
    if (++e.cell.NUB > kMaxUbRows) {
        ERROR(e, "*****ERROR: TOO MANY UB LINES");
        return;
    }
    double row[3];
    for (int j = 0; j < 3; ++j) row[j] = e.cell.UB[e.cell.NUB - 1][j];
    if (rec::read_reals(input::columns_from(card, r.ubl ? 3 : 2), row, 3) != Item::Value)
        return input::read_error(e, card);
    for (int j = 0; j < 3; ++j) e.cell.UB[e.cell.NUB - 1][j] = row[j];
}

// A 2theta limit stands in the ten columns after its word.
bool twotheta_limit(Engine& e, const std::string& card, const char* word, double& limit) {
    const std::size_t at = card.find(word);
    if (at == std::string::npos) return true;
    std::string field = std::string(input::columns_from(card, at + 3)).substr(0, 10);
    double v = limit;
    if (rec::read_reals(field, &v, 1) != Item::Value) {
        input::read_error(e, card);
        return false;
    }
    limit = v;
    return true;
}

void twotheta_card(Engine& e, ReaderState&, std::string& card) {
    if (!twotheta_limit(e, card, "MAX", e.model.TWOTHETA_MAX)) return;
    twotheta_limit(e, card, "MIN", e.model.TWOTHETA_MIN);
}

void scale_card(Engine& e, ReaderState&, std::string& card) {
    double v = e.model.SCALE;
    if (rec::read_reals(columns_from_7(card), &v, 1) != Item::Value) return input::read_error(e, card);
    e.model.SCALE = v;
}

void contents_card(Engine& e, ReaderState& r, std::string& card) {
    if (e.model.IMU == 1) {
        WARNING(e, "BOTH CELL CONTENTS AND ABSORPTION COEFFICIENT GIVEN IN EXP FILE: "
                   "VALUE ON KOLVEX MU CARD WILL BE USED");
        return;
    }
    const std::string after = std::string(input::columns_from(card, card.find("CONTENTS") + 8));
    // Only 60 characters are read: a formula (or its Z) beyond them would be
    // lost and the coefficient would be wrong.
    const std::size_t columns = rec::chemistry_columns;
    if (after.size() > columns && !input::is_blank(std::string_view(after).substr(columns))) {
        ERROR(e, input::card_message(e, "CELL CONTENTS LONGER THAN 60 CHARACTERS", card));
        return;
    }
    r.chemistry = after.substr(0, std::min<std::size_t>(after.size(), columns));
    r.chemistry.resize(columns, ' ');
    r.contents = input::card_place(e, card);
    e.model.ICONTENTS = 1;
}

struct Card {
    bool (*matches)(const std::string& card);
    void (*apply)(Engine& e, ReaderState& r, std::string& card);
};

// Each keyword is tested on its own: a line that holds two ("UBWAVE MO") is
// read as both cards.
bool keyword_is(const std::string& card, rec::CardKeyword keyword) { return rec::holds_keyword(card, keyword); }

// The cards in the order every line is tested against them.
const std::array<Card, 11> kCards = {{
    {[](const std::string& c) { return keyword_is(c, rec::CardKeyword::Blaxes); }, blaxes_card},
    {[](const std::string& c) { return keyword_is(c, rec::CardKeyword::Wavel); }, wavel_card},
    {[](const std::string& c) { return keyword_is(c, rec::CardKeyword::Wave); }, wave_card},
    {[](const std::string& c) { return keyword_is(c, rec::CardKeyword::Parity); }, parity_card},
    {[](const std::string& c) { return keyword_is(c, rec::CardKeyword::Kolvex); }, kolvex_card},
    {[](const std::string& c) { return keyword_is(c, rec::CardKeyword::Dac); }, dac_card},
    {[](const std::string& c) { return keyword_is(c, rec::CardKeyword::Cell); }, cell_card},
    {[](const std::string& c) { return keyword_is(c, rec::CardKeyword::Ub); }, ub_card},
    {[](const std::string& c) { return keyword_is(c, rec::CardKeyword::TwoTheta); }, twotheta_card},
    {[](const std::string& c) { return keyword_is(c, rec::CardKeyword::Scale); }, scale_card},
    {[](const std::string& c) { return rec::holds_contents(c); }, contents_card},
}};

// Whether a line begins a card the engine reads: the line as a card (columns
// 1-80 in capitals) holds one of the keywords above at its fixed columns (the
// editor asks the same of a line). A line whose columns 1-6 are blank never
// does (it is skipped unread).
bool begins_a_card(std::string line) {
    line = input::pad_to_card(line);
    if (input::is_blank(head(line, 6))) return false;
    input::upper_columns(line, 0, input::kCardColumns);
    return rec::is_card(line);
}

// A line holding '#' is a comment, read no further. Where the text before the
// '#' would have been a card ("KOLVEX FACE 1 0 0 60  # front"), the card is
// lost with it: said, since a face or a cell left out changes every number.
// A line that starts with '#', and a TITLE line, are comments as meant.
void comment_after_card(Engine& e, const std::string& card) {
    const std::size_t hash = card.find('#');
    if (card.find_first_not_of(' ') == hash) return;
    std::string columns_1_to_6 = card.substr(0, 6);
    input::upper_columns(columns_1_to_6, 0, 6);
    if (columns_1_to_6.substr(0, 5) == "TITLE") return;
    if (!begins_a_card(card.substr(0, hash))) return;
    WARNING(e, input::card_message(e, "CARD NOT READ, '#' MAKES THE WHOLE LINE A COMMENT", card));
}

// What the experiment file holds before any card is read.
enum class FileText { Cards, Empty, NotText, NotRewound };

// An experiment file saved as UTF-16, or a binary file, has NUL bytes (or a
// UTF-16 byte-order mark) and no line the reader can take as a card; read as
// it stands it would only end in "no unit cell". An empty file holds no card
// at all. A stray NUL in a file whose cards read as text is left to the card
// it stands on.
FileText scan_file_text(Engine& e) {
    input::rewind_cards(e);
    auto& in = e.io->exp;
    if (in.fail()) return FileText::NotRewound;   // a pipe: what it holds cannot be read twice
    bool any_text = false, nul = false, card_as_text = false, utf16_mark = false;
    for (bool first = true;; first = false) {
        BoundedLine line = read_bounded_line(in, input::kCardColumns, " \t\r");
        if (line.status != BoundedLine::Status::Line) break;
        std::string& text = line.text;
        for (char& c : text)
            if (c == '\t') c = ' ';   // as the cards are read
        if (first && (text.rfind("\xFF\xFE", 0) == 0 || text.rfind("\xFE\xFF", 0) == 0)) utf16_mark = true;
        if (text.find_first_not_of(' ') != std::string::npos || line.text_beyond) any_text = true;
        if (text.find('\0') != std::string::npos) nul = true;
        else if (!card_as_text && begins_a_card(text)) card_as_text = true;
    }
    input::rewind_cards(e);
    if (utf16_mark || (nul && !card_as_text)) return FileText::NotText;
    return any_text ? FileText::Cards : FileText::Empty;
}

bool file_is_text(Engine& e) {
    const FileText text = scan_file_text(e);
    if (text == FileText::Cards) return true;
    const std::string& name = e.files.FNAME[0];
    if (text == FileText::Empty) {
        ERROR(e, naming(name.empty() ? "EXP FILE" : "EXP FILE ", name, " IS EMPTY: IT HOLDS NO CARDS"));
    } else if (text == FileText::NotRewound) {
        ERROR(e, naming(name.empty() ? "EXP FILE" : "EXP FILE ", name,
                        " CANNOT BE READ FROM ITS START (A PIPE?): NAME A FILE ON THE EXP LINE"));
    } else {
        const std::string remedy = "SAVE IT AS PLAIN TEXT (ASCII OR UTF-8)";
        ERROR(e, naming("EXP FILE HOLDS NO LINE KOLVEX CAN READ AS TEXT (A UTF-16 OR BINARY FILE): ", name,
                        name.empty() ? remedy : ": " + remedy));
    }
    return false;
}

// Reads every line; false when a fatal error stopped the reading.
bool read_cards(Engine& e, ReaderState& r) {
    if (!file_is_text(e)) return false;
    auto& in = e.io->exp;
    std::string card;
    bool overlong = false;
    while (input::next_card(e, card, overlong)) {
        if (input::is_blank(head(card, 6))) continue;
        if (card.find('#') != std::string::npos) {   // comment line
            comment_after_card(e, card);
            continue;
        }
        input::upper_columns(card, 0, 6);
        if (head(card, 5) == "TITLE") {
            e.model.TITLE = input::pad_to_card(card.substr(6));
            continue;
        }
        input::upper_columns(card, 6, input::kCardColumns);
        const bool is_card = begins_a_card(card);
        if (is_card && overlong) {
            input::overlong_error(e, card);
            return false;
        }
        // Every card is tried in turn: a line may be more than one card.
        for (const auto& c : kCards) {
            if (!c.matches(card)) continue;
            c.apply(e, r, card);
            if (e.flags.IABORT == 1) return false;
        }
    }
    // The end of the file, not a failed read, must end the loop.
    if (in.bad()) {
        input::read_error(e, card);
        return false;
    }
    return true;
}

// ---- after the last line --------------------------------------------------

bool derive_cell(Engine& e, const ReaderState& r) {
    auto& c = e.cell;
    if (r.ubl)
        for (auto& row : c.UB)
            for (double& v : row) v /= c.WAVEL;
    if (c.NUB == 3) {
        ROTATE_UB(e);
        RECIP_CELL(e);
        if (e.flags.IABORT == 1) return false;
        REAL_CELL(e);
        if (e.flags.IABORT == 1) return false;
    } else if (c.NUB != 0) {
        ERROR(e, "ERROR IN READ_HKL: ONLY PART OF UB MATRIX PRESENT");
        return false;
    }
    if (e.model.CELLVOL < rec::no_volume) {
        if (c.NUB != 3) {
            ERROR(e, "NO UNIT CELL OR UB IN EXP FILE");
            return false;
        }
        for (int i = 0; i < 6; ++i) c.ACELL[i] = c.AUB[i];
        e.model.CELLVOL = c.AUB[6];
    } else if (c.NUB == 3) {
        bool differs = false;
        for (int i = 0; i < 6; ++i)
            if (std::fabs(c.AUB[i] - c.ACELL[i]) > kCellAgreement * c.AUB[i]) differs = true;
        if (differs) {
            std::vector<rec::Value> v;
            for (double x : c.AUB) v.emplace_back(x);
            for (double x : c.ACELL) v.emplace_back(x);
            WARNING(e, rec::format1("('UNIT CELL IN EXP FILE ','DIFFERENT FROM CALCULATED FROM UB MATRIX:',"
                                    "'   FROM UB:',7F10.4,'  FROM EXP:',7F10.4)",
                                    v));
        }
    }
    return true;
}

bool fatal(Engine& e, const std::string& text) {
    ERROR(e, text);
    return false;
}

// The model against the absorption coefficient and its own cards.
bool check_model(Engine& e) {
    auto& m = e.model;
    auto& d = e.dac;
    if (m.MODEL_TYPE == Model::None && m.IMU != 0) {
        WARNING(e, "NO MODEL LOADED BUT ABS COEFF > 0  : NO CRYSTAL ABSORPTION CORRECTIONS WILL BE MADE");
        m.IMU = 0;
    } else if (m.MODEL_TYPE != Model::None && m.IMU == 0) {
        WARNING(e, "MODEL LOADED BUT ABS COEFF = 0  :NO CRYSTAL ABSORPTION CORRECTIONS WILL BE MADE");
        m.MU = 0.0;
    }
    const bool dac_crystal = d.DAC_CRYSTAL_ANVIL != 0;
    switch (m.MODEL_TYPE) {
    case Model::Hkl:
    case Model::XyzFace: {
        if (m.NFACE == 0) return fatal(e, "NO CRYSTAL FACES LOADED FROM EXP FILE");
        // The face table holds 100 planes; the HKL model adds two slab planes
        // for a crystal lying on an anvil.
        const int planes = m.NFACE + (m.MODEL_TYPE == Model::Hkl && dac_crystal ? 2 : 0);
        if (planes > kMaxFaces) {
            if (m.MODEL_TYPE == Model::Hkl && dac_crystal)
                return fatal(e, "TOO MANY FACES IN CRYSTAL MODEL: LIMIT IS 98 WITH DAC CRYSTAL");
            return fatal(e, "TOO MANY FACES IN CRYSTAL MODEL: LIMIT IS 100");
        }
        if (m.MODEL_TYPE == Model::XyzFace && dac_crystal)
            WARNING(e, "CRYSTAL MODEL SPECIFIED BY XYZFACES - DAC CRYSTAL CARD WILL BE IGNORED");
        break;
    }
    case Model::XyzCorner:
        if (m.NCORNER == 0) return fatal(e, "NO CRYSTAL CORNERS LOADED FROM EXP FILE");
        // On an anvil every corner gets a twin on the other side of the slab.
        if (dac_crystal && 2 * m.NCORNER > kMaxCorners)
            return fatal(e, "TOO MANY CORNERS IN CRYSTAL MODEL: LIMIT IS 100 WITH DAC CRYSTAL");
        break;
    case Model::Sphere:
        if (m.NFACE != 0 || m.NCORNER != 0)
            WARNING(e, "SPHERICAL MODEL SELECTED, SO OTHER CRYSTAL INFO WILL BE IGNORED");
        break;
    case Model::FilledGasket:
        if (d.DAC_TYPE == DacType::None) return fatal(e, "FILLED GASKET MODEL SELECTED, BUT NO DAC INFORMATION LOADED");
        if (m.IGASKET == 0) return fatal(e, "FILLED GASKET MODEL SELECTED, BUT NO GASKET INFORMATION LOADED");
        if (d.MUMEDIA > 0.0) {
            WARNING(e, "FILLED GASKET MODEL SELECTED, REQUEST FOR ABSORPTION BY PRESSURE MEDIUM IGNORED");
            d.IMUMEDIA = 0;
        }
        if (m.IORIGIN == 1) {
            WARNING(e, "FILLED GASKET MODEL SELECTED, REQUEST FOR ORIGIN OFFSET IGNORED");
            m.IORIGIN = 0;
            m.MODEL_ORIGIN = {0, 0, 0};
        }
        break;
    default:
        break;
    }
    return true;
}

void no_model_no_gasket(Engine& e) {
    WARNING(e, "NO CRYSTAL MODEL LOADED, SO SHADOWING BY GASKET CANNOT BE CALCULATED");
    e.model.IGASKET = 0;
}

// The crystal model against the diamond-anvil cell. A crystal on anvil 2
// without a gasket is fatal, yet the remaining checks still run.
bool check_dac(Engine& e) {
    auto& m = e.model;
    auto& d = e.dac;
    if (d.DAC_TYPE == DacType::None) return true;
    if (m.MODEL_TYPE == Model::Hkl && std::fabs(d.PHIZERO) > kPhiZeroTolerance)
        return fatal(e, "HKL MODEL FOR CRYSTAL IS NOT COMPATIBLE WITH PHIZERO - "
                        "EITHER SET PHIZERO TO 0 OR USE MODEL SPECIFIED BY XYZ OF CORNERS");
    const bool dac_crystal = d.DAC_CRYSTAL_ANVIL != 0 && m.MODEL_TYPE != Model::XyzFace;
    if (m.MODEL_TYPE == Model::Hkl && !dac_crystal) {
        WARNING(e, "INPUT BY HKL MODEL ALONE NOT RECOMMENDED USE DAC CRYSTAL TO SUPPLY CRYSTAL THICKNESS AND LOCATION");
    } else if (m.MODEL_TYPE == Model::Sphere) {
        WARNING(e, "SPHERICAL CRYSTAL NOT COMPATIBLE WITH DAC. CALCULATIONS WILL PROCEED WITH NON-ABSORBING CRYSTAL");
        m.IMU = 0;
        m.MU = 0.0;
        m.MODEL_TYPE = Model::None;
        if (m.IGASKET == 1) no_model_no_gasket(e);
    } else if (m.MODEL_TYPE == Model::None && m.IGASKET == 1) {
        no_model_no_gasket(e);
    } else if (dac_crystal) {
        if (m.IGASKET == 1) {
            if (d.DAC_CRYSTAL_THICKNESS > d.GASKET_THICKNESS)
                return fatal(e, "CRYSTAL IS THICKER THAN THE GASKET - CHECK DAC CRYSTAL AND GASKET CARDS");
        } else if (d.DAC_CRYSTAL_ANVIL == 2) {
            ERROR(e, "DAC CRYSTAL USED BUT NO GASKET INFORMATION -ADD A DAC GASKET CARD");
        }
    }
    return true;
}

// Sizes the chosen model or the gasket cannot do without.
bool check_sizes(Engine& e) {
    if (e.model.MODEL_TYPE == Model::Sphere && !(e.model.SPHERE_RADIUS > 0.0))
        return fatal(e, rec::format1("('SPHERE RADIUS MUST BE POSITIVE: ',F12.2,' MICRONS')", {e.model.SPHERE_RADIUS}));
    if (e.model.IGASKET == 1 && !(e.dac.GASKET_THICKNESS > 0.0 && e.dac.GASKET_RADIUS > 0.0))
        return fatal(e, rec::format1("('GASKET THICKNESS AND HOLE RADIUS MUST BE POSITIVE: ',F10.2,' AND ',F10.2,"
                                     "' MICRONS')",
                                     {e.dac.GASKET_THICKNESS, e.dac.GASKET_RADIUS}));
    return true;
}

void dac_defaults(Engine& e) {
    auto& d = e.dac;
    if (d.MU_DIA[0] < rec::no_coefficient) d.MU_DIA[0] = rec::anvil_mu(e.cell.IANODE);
    if (d.MU_DIA[1] < rec::no_coefficient) d.MU_DIA[1] = d.MU_DIA[0];
    if (d.TDIAMOND[1] < rec::no_second_anvil) d.TDIAMOND[1] = d.TDIAMOND[0];
    if (d.MU_BE[0] < rec::no_coefficient) d.MU_BE[0] = rec::plate_mu(e.cell.IANODE);
    if (d.TBERYL[0] < rec::thinnest_plate) d.MU_BE[0] = 0.0;   // no plate on the incident side
    if (d.MU_BE[1] < rec::no_coefficient) d.MU_BE[1] = d.MU_BE[0];
    if (d.TBERYL[1] < rec::thinnest_plate) d.TBERYL[1] = d.TBERYL[0];
}

// After the defaults a thickness still negative is one the cell uses: its
// anvil or plate would transmit more than it receives. A plate left without a
// coefficient is not there, whatever its thickness.
bool thicknesses_possible(Engine& e) {
    const auto& d = e.dac;
    for (double t : d.TDIAMOND)
        if (!input::not_negative(e, t, "ANVIL THICKNESS ON DAC ANVIL CARD", "MM")) return false;
    for (int i = 0; i < 2; ++i)
        if (d.MU_BE[i] > 0.0 && !input::not_negative(e, d.TBERYL[i], "PLATE THICKNESS ON DAC PLATE CARD", "MM"))
            return false;
    return true;
}

void check_anvils_and_plates(Engine& e) {
    auto& d = e.dac;
    if (d.TDIAMOND[0] < kThinAnvil || d.TDIAMOND[1] < kThinAnvil)
        WARNING(e, rec::format1("('ANVILS LOOK TOO THIN: ',F5.2,' AND ',F5.2,' MM')", {d.TDIAMOND[0], d.TDIAMOND[1]}));
    const double anvil1 = d.TDIAMOND[0] * d.MU_DIA[0], anvil2 = d.TDIAMOND[1] * d.MU_DIA[1];
    if (anvil1 > kOpaqueMuT || anvil2 > kOpaqueMuT) {
        ERROR(e, rec::format1("('MU*T FOR ANVILS ARE ',F6.2,' AND ',F6.2,' AND ALLOW LESS THAN 5% TRANSMISSION')",
                              {anvil1, anvil2}));
        return;
    }
    if (d.MU_DIA[0] < kLowAnvilMu || d.MU_DIA[1] < kLowAnvilMu)
        WARNING(e, rec::format1("('ANVIL ABSORPTION COEFFS LOOK TOO LOW: ',F5.2,' AND ',F5.2,' MM-1')",
                                {d.MU_DIA[0], d.MU_DIA[1]}));
    if (d.DAC_TYPE == DacType::DomedPlate && (d.TDIAMOND[0] >= kDomedPlateRoom || d.TDIAMOND[1] >= kDomedPlateRoom)) {
        ERROR(e, rec::format1("('DAC TYPE 2 NEEDS ANVILS THINNER THAN 5.8 MM: ANVILS ARE ',F6.2,' AND ',F6.2,' MM')",
                              {d.TDIAMOND[0], d.TDIAMOND[1]}));
        return;
    }
    const double plate1 = d.TBERYL[0] * d.MU_BE[0], plate2 = d.TBERYL[1] * d.MU_BE[1];
    if (plate1 > kOpaqueMuT || plate2 > kOpaqueMuT) {
        ERROR(e, rec::format1("('MU*T FOR BACKING PLATES ARE ',F6.2,' AND ',F6.2,"
                              "' AND ALLOW LESS THAN 5% TRANSMISSION')",
                              {plate1, plate2}));
    } else if (d.MU_BE[0] > kOpaqueMuT || d.MU_BE[1] > kOpaqueMuT) {
        ERROR(e, rec::format1("('BACKING PLATE ABSORPTION COEFFS ARE TOO HIGH TO ALLOW',"
                              "' ANY TRANSMITTED INTENSITY:',F7.1,' AND ',F7.1,' MM-1')",
                              {d.MU_BE[0], d.MU_BE[1]}));
    }
}

}  // namespace

void READ_CRYSTAL_DATA(Engine& e) {
    set_defaults(e);
    ReaderState r;
    if (!read_cards(e, r)) return;
    if (!derive_cell(e, r)) return;
    if (e.model.ICONTENTS == 1) {
        CALCMU(e, r.chemistry, r.contents);
        if (e.flags.IABORT == 1) return;
        if (e.model.IMU == 1 && !input::printable(e, e.model.MU * 1000.0, input::kCrystalMuField,
                                                  "ABSORPTION COEFFICIENT FROM CONTENTS CARD", "MM-1"))
            return;
    }
    if (e.dac.SMALLBEAM == 1) {
        SETUP_SMALL(e);
        if (e.flags.IABORT == 1) return;
    }
    if (!check_model(e)) return;
    if (!check_dac(e)) return;
    if (!check_sizes(e)) return;
    if (std::fabs(e.dac.PHIZERO) > kPhiZeroTolerance && e.dac.DAC_TYPE == DacType::None)
        WARNING(e, "PHIZERO SET BUT NO DAC - PHIZERO WILL BE IGNORED");
    if (e.dac.DAC_TYPE == DacType::None) return;
    dac_defaults(e);
    if (e.dac.DAC_TYPE == DacType::UserCurve) {
        // The user type has nothing else to go on.
        if (e.dac.NPSI == 0) ERROR(e, "DAC TYPE 5 NEEDS A DAC ABSPSI CURVE OR TABLE");
        return;
    }
    if (!thicknesses_possible(e)) return;
    check_anvils_and_plates(e);
}

}  // namespace kolvex
