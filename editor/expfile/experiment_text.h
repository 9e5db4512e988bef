// The experiment as the file holds it, without the editor around it: the
// lines the writer makes of the title and the two records, and the records
// the reader makes of a file's lines. The file routines of expfile.h wrap
// these with the file, the error boxes and EDIT_ERROR.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "expfile/experiment_record.h"
#include "free_format.h"

namespace kolvex::gui::expfile {

// Everything an experiment file holds. The reader fills a fresh one and the
// editor takes it over only when the whole file was read.
struct Experiment {
    std::string title;
    ExperimentRecord record;
    DacRecord dac;
};

// The title, records and all, at their reset values.
Experiment reset_experiment();

// The engine reads 80 columns of every card.
inline constexpr std::size_t card_columns = 80;
// The longest title the editor keeps.
inline constexpr std::size_t title_length = 255;

// Why the writer will not write the records: the error box's text.
struct WriteRefusal {
    std::string message;
};

// The file's lines, or why the records cannot be written as a file that both
// the engine and the editor read back.
struct WrittenLines {
    std::vector<std::string> lines;
    std::optional<WriteRefusal> refusal;
};
WrittenLines experiment_lines(const Experiment& experiment);

// The numbers of a card's text as the engine's free-format reader takes them
// (free_format.h of records/): one item for each kind asked for, 'i' an
// integer, 'r' a real, 'w' a whole number of any size (a Miller index), up to
// the first item that is missing or malformed. Nothing beyond the items asked
// for is read.
struct CardValues {
    std::vector<double> value;   // each item read; an empty one between commas holds 0
    std::vector<bool> given;     // false for an empty item: the card leaves that member as it was
    rec::Item end = rec::Item::Value;   // Missing or Malformed when the card ended or broke off first
    int read() const { return static_cast<int>(value.size()); }
    // The first n items were read, each with a number.
    bool numbers(int n) const;
};
CardValues card_values(std::string_view card_text, std::string_view kinds);

// Why the reader stopped: EDIT_ERROR's code and the error box's text.
struct ReadFailure {
    int code = 0;
    std::string message;
};

// Reads the lines of a file into `experiment` (reset first); the first card
// it cannot use ends the reading.
std::optional<ReadFailure> read_experiment_lines(std::vector<std::string> lines, Experiment& experiment);

}  // namespace kolvex::gui::expfile
