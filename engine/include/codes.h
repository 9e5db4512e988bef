// The coded integers of the engine's state as named values. The numbers are
// the system's own (model and DAC cards, the configuration file, stored
// experiments), so the fields stay plain integers, which may also hold a code
// read in error, and compare with these names.
#pragma once

namespace kolvex {

// Crystal model, MODEL_TYPE.
namespace Model {
enum Code : int {
    None = 0,          // no crystal: neither attenuated nor shadowed
    Hkl = 1,           // faces by h k l and central distance
    XyzFace = 2,       // faces by three points each
    XyzCorner = 3,     // convex hull of the corners
    Sphere = 4,
    FilledGasket = 5,  // the crystal fills the gasket hole
};
}

// Diamond-anvil cell, DAC_TYPE: anvils and backing plates.
namespace DacType {
enum Code : int {
    None = 0,               // no cell
    FlatPlate = 1,          // flat anvil, flat backing plate
    DomedPlate = 2,         // flat anvil, spherical backing plate
    MeasuredCurve = 3,      // a measured transmission curve of one cell design
    PlateWithOpening = 4,   // flat anvil, plate with an opening about the axis
    UserCurve = 5,          // the user's curve or table
};
}

// Input reflection file, INFORM.
namespace InputFormat {
enum Code : int {
    IntegrationListing = 1,   // fixed columns with the diffractometer angles (*.int)
    ShelxHkl = 2,             // SHELX hkl with direction cosines
    Raw = 3,                  // raw data, read as ShelxHkl
};
// The codes with a few words each, for the messages that refuse a format.
inline constexpr const char* kChoices =
    "1 FOUR-CIRCLE ANGLES LISTING, 2 SHELX HKL WITH DIRECTION COSINES, 3 RAW, READ AS 2";
}

// Output reflection file, OFORM.
namespace OutputFormat {
enum Code : int {
    Ormel = 1,            // F and sigma(F) with the four angles
    ShelxHkl = 2,         // F^2 and sigma with direction cosines
    Raw = 3,              // as ShelxHkl
    HklWithFactors = 4,   // ShelxHkl with four transmission factors
};
inline constexpr const char* kChoices =
    "1 F AND SIGMA(F) WITH THE FOUR ANGLES, 2 SHELX HKL WITH DIRECTION COSINES, 3 RAW, AS 2, "
    "4 AS 2 WITH FOUR TRANSMISSION FACTORS";
}

}  // namespace kolvex
