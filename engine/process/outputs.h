// Pieces of the reflection loop shared by its files: the pass counters, the
// statistics tables, the output records, the listing, the scale-factor file.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "asa_file.h"
#include "include/state.h"

namespace kolvex {

// Counters and ranges of one pass over the input (all start again on a rescaling pass).
struct PassCounts {
    int NREAD = 0, NFLAGGED = 0, NTHREJ = 0, NNEGSIG = 0, NNEGINT = 0, NLESS = 0, NWRITTEN = 0;
    int NNOTRANS = 0;        // accepted but with a total factor below 0.001: not written
    int LINECNT = 60;        // listing lines since the last page header
    double TXTLMIN = 1.0, TXTLMAX = 0.001, VFACMIN = 1.0;
    int write_errors = 0;    // output records the file refused
};

// Amplitude of the current reflection and whether it is observed.
struct Amplitude {
    double FO = 0.0, FOSIG = 1.0;
    int IOBS = 1;            // 1 observed, 2 less-than
};

// Counts of accepted reflections by F^2/sigma, 2theta and psi, and the sums of
// the intensity standards.
struct Statistics {
    static constexpr int kSigmaClasses = 12, kThetaClasses = 10, kPsiClasses = 7, kStandards = 4;
    std::array<std::array<int, kThetaClasses>, kSigmaClasses> ISIGSUM{};
    std::array<std::array<std::array<int, 2>, kPsiClasses>, kSigmaClasses> IPSISUM{};
    std::array<int, kStandards> NUM{};
    std::array<double, kStandards> STDAV{}, STDSS{}, STDSSS{}, STDMN{}, STDMX{};

    void clear();
    void add_accepted(const Engine& e);                  // psi still in radians
    void add_standard(int istd, const Amplitude& a);     // istd 1..4
};

// F^2/sigma(F^2) class 1..12 of a ratio (a ratio without value counts as below 1).
int sigma_class(double fsq, double sigfsq);
// 2theta class 1..10 of a 2theta in degrees.
int theta_class(double two_theta);
// psi class 1..7 of an angle in radians.
int psi_class(double psi);

// The print listing of one pass.
class Listing {
public:
    void set_up_columns(const Engine& e);         // first reflection of a pass
    void page_header(Engine& e) const;
    void line(Engine& e) const;
    const std::string& header() const { return header_; }

private:
    bool satellites_ = false, two_theta_ = false, four_angles_ = false, anvils_ = false, volume_ = false;
    std::string header_;
};

// Whether the last pass accepted any reflection: every accepted reflection
// widens the range of the total factors, which starts with its minimum (1.0)
// above its maximum (0.001). Without one, every range is undefined ("?").
bool any_accepted(const Totals& t);

// Summary of results at the end of the data (without the completion line).
void print_summary(Engine& e, const PassCounts& c, Statistics& s);
// The completion line, written once every output of the run has been stored.
void print_completion(Engine& e);

// A record of ASA carriage control whose first character is data gets a blank
// control character in front, so that no character of the data is lost.
std::string with_blank_control(std::string record);

// Output reflection file.
// The record of an accepted reflection; nullopt when the first intensity field
// cannot hold its value (the loop then rescales); empty when the layout cannot
// hold the reflection at all (indices beyond the Ormel layout's three columns),
// or, after a fatal error, when a value cannot be printed in its field.
std::optional<std::string> output_record(Engine& e, const Amplitude& a);
// The record that closes formats 2-4 (resets IHQ as it goes).
std::string closing_record(Engine& e);
// A batch number as it fits an I4 field: clamped to -999..9999.
int batch_for_i4(int ibatch);

// The scale-factor file: one line per listed reflection.
class ScaleFactorFile {
public:
    void WRITE_REFLECTION_SCALES(Engine& e, int IOUTPUT);
    bool rewind();            // nothing to do unless it is open
    bool flush() { return file_.flush(); }
    // End of the data: the file is closed, a failure reported, and a file
    // that holds every line may take its real name at the end of the run.
    void finish(Engine& e);
    int open_state() const { return open_state_; }
    const std::string& name() const { return name_; }
    // Where the lines go until the run ends well (a temporary name beside name()).
    const std::string& written_path() const { return file_.path(); }

private:
    void open(Engine& e);
    void warn_write(Engine& e);
    int open_state_ = 0;      // 0 not tried, 1 open, -1 the open failed, 2 closed at the end of the data
    bool write_warned_ = false;
    std::string name_;
    rec::AsaFile file_;
};

// Names of the files written beside the output reflection file; in the
// working directory, as for a name without ".", when the output is a device
// (names_a_device): nothing is created beside a device.
std::string scale_file_name(const std::string& output_name);
std::string cif_file_name(const std::string& output_name);

}  // namespace kolvex
