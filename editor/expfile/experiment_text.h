// The experiment as the file holds it, without the editor around it: the
// lines the writer makes of the title and the two records, and the records
// the reader makes of a file's lines. The file routines of expfile.h wrap
// these with the file, the error boxes and EDIT_ERROR.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "expfile/experiment_record.h"
#include "text/text_routines.h"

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
// The engine reads at most 60 characters after the word CONTENTS.
inline constexpr std::size_t chemistry_columns = 60;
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

// The numbers of a card's text, commas outside double quotes read as blanks;
// a text with more commas or numbers than the buffers hold gives count_overflow.
Numbers card_numbers(TextRoutines& text, std::string_view card_text);

// Why the reader stopped: EDIT_ERROR's code and the error box's text.
struct ReadFailure {
    int code = 0;
    std::string message;
};

// Reads the lines of a file into `experiment` (reset first); the first card
// it cannot use ends the reading.
std::optional<ReadFailure> read_experiment_lines(TextRoutines& text, std::vector<std::string> lines,
                                                 Experiment& experiment);

}  // namespace kolvex::gui::expfile
